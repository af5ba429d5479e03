// Reading an order file back: split by python's struct into its three parts, each decrypted by
// gpg with the sample order key's secret half; and the main window's design copy and thumbnail
// as files a test makes.
#pragma once

#include <sys/stat.h>

#include <string>

#include "ordering/order_file.h"
#include "ordering/support/mail_server.h"

namespace mail_test {

// Splits an order file with python's struct: the header fields and the three parts into files
// info.asc, design.asc and thumb.asc of the folder.
inline std::string SplitWithStruct(const std::string& orderFile, const TempFolder& out) {
  TempFolder dir;
  WriteWhole(dir.File("split.py"),
             "import struct, sys\n"
             "data = open(sys.argv[1], 'rb').read()\n"
             "sig, text, s1, s2, s3 = struct.unpack_from('<6s39siii', data, 0)\n"
             "assert len(data) == 57 + s1 + s2 + s3, (len(data), s1, s2, s3)\n"
             "parts = [data[57:57 + s1], data[57 + s1:57 + s1 + s2], data[57 + s1 + s2:]]\n"
             "for name, part in zip(['info', 'design', 'thumb'], parts):\n"
             "    open(sys.argv[2] + '/' + name + '.asc', 'wb').write(part)\n"
             "print(sig.hex(), text.decode('ascii').replace('\\0', '|'), s1 > 0, s2 > 0, s3 > 0)\n");
  return RunCommand("/usr/bin/python3 " + dir.File("split.py") + " " + orderFile + " " + out.Path());
}

// gpg with a throwaway home holding the sample order key's secret half.
class Gpg {
public:
  Gpg() {
    ::chmod(home_.Path().c_str(), 0700);
    RunCommand("gpg --homedir " + home_.Path() + " --batch --quiet --import " TESS_DATA_DIR
               "/order/sample-order-key.sec.asc 2>/dev/null");
  }
  ~Gpg() { RunCommand("gpgconf --homedir " + home_.Path() + " --kill all 2>/dev/null"); }
  std::string Decrypt(const std::string& path) {
    return RunCommand("gpg --homedir " + home_.Path() + " --batch --quiet --decrypt " + path + " 2>/dev/null");
  }

private:
  TempFolder home_{kGpgHomeBase};
};

// The main window's design copy and thumbnail: a few design bytes and a 250 x 250 JPEG made by
// ImageMagick.
class FileDesignSource : public IOrderDesignSource {
public:
  explicit FileDesignSource(const TempFolder& folder) : folder_(folder) {}
  AnsiString SaveDesignCopyForOrder() override {
    WriteWhole(folder_.File("bracket.ord"), DesignBytes);
    return folder_.File("bracket.ord");
  }
  AnsiString MakeOrderThumbnail() override {
    const std::string path = folder_.File("bracket.jpg");
    if (RunCommand("/usr/bin/convert -size 250x250 xc:white -fill red -draw 'rectangle 40,40 200,120' " + path) ==
        "cannot run")
      return AnsiString();
    Thumbnail = ReadWhole(path);
    return path;
  }
  std::string DesignBytes = std::string("TESSALINE DESIGN\0\x01\x02\xff", 20);
  std::string Thumbnail;

private:
  const TempFolder& folder_;
};

}  // namespace mail_test
