// Mail to the maker by SMTP (libcurl): the list of servers to try, the mail text with its
// attachments, and the sending with progress and cancel.
//
// Safe form: every server must offer STARTTLS and show a certificate that the CA file of the
// setting "SMTP CA File" (the system's store when empty) vouches for; the login is given only
// inside TLS; a server without STARTTLS counts as refused and gets neither AUTH nor the mail.
// The password goes to libcurl alone, never into a text. A failure names the server (host and
// port), whether it was the user's or the maker's, and what went wrong there.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "foundation/types.h"
#include "ordering/mail_params.h"

// The text of the exception that ends a sending early (the user cancelled).
inline constexpr const char* kSendCancelText = "CES";
inline constexpr const char* kConnectingStatus = "Connecting...";

// Settings of "App Settings".
inline constexpr const char* kSmtpCaFileSetting = "SMTP CA File";
inline constexpr const char* kMakerSmtpServerSetting = "Maker SMTP Server";
inline constexpr const char* kMakerSmtpPortSetting = "Maker SMTP Port";
inline constexpr const char* kDefaultMakerSmtpServer = "smtp.tessaline.com";
inline constexpr std::int32_t kDefaultMakerSmtpPort = 587;
inline constexpr const char* kMailOrganization = "Tessaline";
inline constexpr const char* kMailAgent = "tessaline";

// What the sending reports while it runs; each may be empty. They run on the sending thread.
struct TSmtpCallbacks {
  std::function<void(const AnsiString&)> Status;
  // The server has taken the sender and the recipients: the mail itself starts.
  std::function<void()> Connected;
  // The number of bytes of the mail handed over so far.
  std::function<void(std::int64_t)> Work;
  // True ends the sending with the exception kSendCancelText.
  std::function<bool()> Cancelled;
};

// One file of the mail: its name there and its bytes.
struct TMailFile {
  AnsiString FileName;
  AnsiString Bytes;
};

class CZOVInternetFeaturesManager {
public:
  CZOVInternetFeaturesManager();

  // The servers in the order they are tried: the user's own (the SMTP preferences) when set,
  // then the maker's (settings "Maker SMTP Server" and "Maker SMTP Port").
  std::vector<TOrderingViaSMTPParams> BuildServerList() const;

  // The mail as sent: headers (date, sender, recipient, copy recipient, subject, organization)
  // and a MIME body of the text and the files, lines ended by CR LF. Line breaks in header
  // texts become blanks, so nothing typed can add a header.
  static AnsiString ComposeMessage(const TMailParams& params, const std::vector<TMailFile>& files,
                                   std::time_t date);

  // Mails the composed message to the params' recipients from its sender. Tries each server in
  // turn, showing "Connecting..." with the attempt, until one takes the mail; the server used is
  // copied into `used`. Throws Exception naming every server tried and its failure, one a line,
  // when none does, and Exception(kSendCancelText) when the callbacks cancel.
  void SendMail(const AnsiString& message, const TMailParams& params, TOrderingViaSMTPParams& used,
                const TSmtpCallbacks& callbacks);
  // Sends through one server; false when it could not be reached or refused the connection (what
  // went wrong in `error`); throws, naming the server, when it failed after taking the mail, and
  // kSendCancelText when cancelled.
  bool SendThrough(const TOrderingViaSMTPParams& server, const AnsiString& message,
                   const TMailParams& params, const TSmtpCallbacks& callbacks, AnsiString& error);

  AnsiString CAFile;  // empty: the system's certificate store
  // A server silent this long ends the sending (and one that has not greeted and taken
  // STARTTLS within it, or 30 s, whichever is shorter).
  long SilenceSeconds = 60;
};

// "your mail server" or "the maker's mail server", then " host:port".
AnsiString DescribeMailServer(const TOrderingViaSMTPParams& server);

// The size in bytes of the mail as it goes over the wire, with its ending line ".".
std::int32_t GetMessageSize(const AnsiString& message);

// True when the address is a plain address (no blanks, line breaks or angle brackets, one '@'
// with text on both sides).
bool IsPlainMailAddress(const AnsiString& address);
