/*
 * Composes a MIME mail as one string and hands it to an SMTP server through libcurl, trying a list
 * of servers in order. SendMail takes the list from BuildServerList and calls SendThrough for one
 * server after another; a false result lets the next server try, while an exception ends the whole
 * sending. The libcurl callbacks share one TTransfer on SendThrough's stack, which records how far
 * the text has been read, whether reading has begun and whether the user cancelled. ComposeMessage
 * stands apart: its text is passed in finished, and the envelope's addresses come from the params,
 * not from that text.
 */
#include "ordering/internet_features.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>

#include "foundation/exceptions.h"
#include "foundation/preferences.h"
#include "foundation/registry_manager.h"
#include "foundation/system_helpers.h"

namespace {

// Managers built on several threads at once share one global initialisation; the later ones wait
// here until it has finished.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Breaks become blanks before the trim, so a break at either end is cut off too.
AnsiString OneLine(const AnsiString& text) { return TrimBlanks(ReplaceLineBreaksWithBlanks(text)); }

// Changes only an ASCII letter at the front; an empty text or one starting with another byte comes
// back as it was.
AnsiString Capitalised(AnsiString text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

bool IsAscii(const AnsiString& text) {
  // Without the cast, a signed char such as 0xC3 would be negative and pass as smaller than 0x80.
  // An empty text counts as ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four 6-bit digits. The two bytes of "Hi" (48
// 69) give v = 0x486900, digits 18, 6 and 36, hence "SGk" and one "=" as filler.
AnsiString Base64(const AnsiString& bytes) {
  AnsiString out;
  // Rounds up to whole groups of four: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Adding to i instead of subtracting from the size matters: the size is unsigned and would wrap
  // round for a text shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One byte left over gives two digits and "==", two bytes give three digits and "=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Base64 in lines of 76 characters, each ended by CR LF.
AnsiString Base64Lines(const AnsiString& bytes) {
  const AnsiString flat = Base64(bytes);
  AnsiString out;
  // 76 is a multiple of four, so no group is split between lines. 100 bytes make 136 characters,
  // hence lines of 76 and 60; an empty text makes no line.
  for (std::size_t pos = 0; pos < flat.size(); pos += 76) out += flat.substr(pos, 76) + "\r\n";
  return out;
}

// A header text: as it is when plain ASCII, else an encoded word of UTF-8.
AnsiString HeaderText(const AnsiString& text) {
  const AnsiString line = OneLine(text);
  if (IsAscii(line)) return line;
  // One byte outside ASCII puts the whole text into the encoded word: the bytes C3 A9 alone become
  // =?UTF-8?B?w6k=?=. Nothing is converted here, so the caller's text must already be UTF-8.
  return "=?UTF-8?B?" + Base64(line) + "?=";
}

// A quoted file name for the MIME headers.
AnsiString QuotedName(const AnsiString& name) {
  // Quotes and backslashes are dropped rather than escaped; left in, a quote would end the name
  // early and a backslash would change the character after it.
  AnsiString out;
  for (char c : OneLine(name))
    if (c != '"' && c != '\\') out += c;
  return "\"" + out + "\"";
}

// Gives the bare address when there is no name, else the name followed by the address in angle
// brackets. An ASCII name is quoted, so a comma in it does not split the address; an encoded word
// stays unquoted, because mail readers do not decode one inside quotes.
AnsiString AddressHeader(const TMailAddress& address) {
  const AnsiString name = OneLine(address.Name);
  const AnsiString mail = OneLine(address.Address);
  if (name.empty()) return mail;
  AnsiString quoted;
  for (char c : name)
    if (c != '"' && c != '\\') quoted += c;
  return (IsAscii(quoted) ? "\"" + quoted + "\"" : HeaderText(quoted)) + " <" + mail + ">";
}

// Builds the date from its own English names, since strftime would follow the program's locale and
// mail headers need English. The time is taken in UTC, which is why the offset is fixed: date 0
// gives "Thu, 01 Jan 1970 00:00:00 +0000".
AnsiString RfcDate(std::time_t date) {
  std::tm tm {};
  ::gmtime_r(&date, &tm);
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// Three 32-bit values, each padded to eight hex digits, so the token always has 24 characters.
AnsiString RandomToken() {
  std::random_device device;
  char text[40];
  std::snprintf(text, sizeof text, "%08x%08x%08x", device(), device(), device());
  return text;
}

// What libcurl's callbacks work on.
struct TTransfer {
  // Borrowed, like Callbacks: both must outlive the transfer.
  const AnsiString* Message = nullptr;
  // Bytes already given to libcurl. It never passes the message's size, which the subtraction in
  // ReadMessage relies on.
  std::size_t Offset = 0;
  const TSmtpCallbacks* Callbacks = nullptr;
  // Set by the first read; after a failure it decides whether another server may be tried.
  bool Connected = false;
  bool Cancelled = false;
};

// Keeps the first yes: the callback is not asked again after it, and SendThrough can still tell a
// cancel from a failure once libcurl has returned.
bool IsCancelled(TTransfer& t) {
  if (!t.Cancelled && t.Callbacks->Cancelled && t.Callbacks->Cancelled()) t.Cancelled = true;
  return t.Cancelled;
}

// Hands the mail over piece by piece. The first call comes once the server has taken the
// envelope, which is when the connection counts as made.
std::size_t ReadMessage(char* buffer, std::size_t size, std::size_t count, void* data) {
  auto& t = *static_cast<TTransfer*>(data);
  if (!t.Connected) {
    t.Connected = true;
    if (t.Callbacks->Connected) t.Callbacks->Connected();
  }
  // The abort code makes curl_easy_perform fail instead of treating the mail as complete.
  if (IsCancelled(t)) return CURL_READFUNC_ABORT;
  // Takes what fits or what is left. With room for 16384 bytes, a mail of 40000 goes as 16384,
  // 16384 and 7232; the next call gives 0, which tells libcurl that the mail is complete.
  const std::size_t n = std::min(size * count, t.Message->size() - t.Offset);
  std::memcpy(buffer, t.Message->data() + t.Offset, n);
  t.Offset += n;
  if (t.Callbacks->Work) t.Callbacks->Work(static_cast<std::int64_t>(t.Offset));
  return n;
}

// Called at least once a second while the transfer runs, also while it waits for the server.
int TransferInfo(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // Any value but 0 makes libcurl break off the transfer.
  return IsCancelled(*static_cast<TTransfer*>(data)) ? 1 : 0;
}

AnsiString ErrorText(CURLcode code, const char* buffer) {
  AnsiString text = curl_easy_strerror(code);
  // The buffer's text is added only when it says more than the general text for the code.
  if (buffer != nullptr && buffer[0] != '\0' && text != buffer) text += AnsiString(". ") + buffer;
  return text;
}

// What went wrong at a server, in words, with the mail library's own text after it.
AnsiString FailureText(CURLcode code, const char* buffer, bool mailStarted) {
  // Builds a fragment without capital or full stop, as the callers put the server's name before it
  // and the stop after it. A timeout in mid-mail reads "it stopped answering while the mail was
  // being sent", then libcurl's text in brackets.
  const AnsiString detail = ErrorText(code, buffer);
  const AnsiString said = buffer != nullptr ? AnsiString(buffer) : AnsiString();
  AnsiString what;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: what = "its name could not be found"; break;
    case CURLE_COULDNT_CONNECT: what = "the connection could not be made"; break;
    case CURLE_USE_SSL_FAILED:
      // The code is the same whether STARTTLS was refused or not offered, so libcurl's wording has
      // to tell the two apart.
      what = said.find("denied") != AnsiString::npos ? "it refused STARTTLS, so nothing was sent"
                                                     : "it does not offer STARTTLS, so nothing was sent";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      what = "its certificate could not be verified, so nothing was sent";
      break;
    case CURLE_SSL_CONNECT_ERROR: what = "the secure connection could not be set up, so nothing was sent"; break;
    case CURLE_LOGIN_DENIED: what = "it refused the login"; break;
    case CURLE_OPERATION_TIMEDOUT: what = "it stopped answering"; break;
    case CURLE_WEIRD_SERVER_REPLY: what = "it answered with a refusal"; break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      // These codes cover both a refused envelope and a lost connection; the command named in
      // libcurl's text separates them.
      what = said.find("RCPT") != AnsiString::npos || said.find("MAIL") != AnsiString::npos
                 ? "it refused the sender or the recipient"
                 : "it dropped the connection";
      break;
    default: what = "the sending failed"; break;
  }
  if (mailStarted) what += " while the mail was being sent";
  return what + " (" + detail + ")";
}

}  // namespace

// Starts in lower case for use inside a sentence; at the start of one the callers pass it through
// Capitalised. Of the entry's details only host and port appear, never the login.
AnsiString DescribeMailServer(const TOrderingViaSMTPParams& server) {
  return AnsiString(server.MakerServer ? "the maker's mail server " : "your mail server ") + server.Host + ":" +
         std::to_string(server.Port);
}

CZOVInternetFeaturesManager::CZOVInternetFeaturesManager() {
  InitCurlOnce();
  CRegistryManager settings(kAppSettingsKey, false);
  // If the settings cannot be opened, CAFile stays empty and SendThrough leaves libcurl's own
  // certificate store in use.
  if (settings.FOpened) CAFile = settings.ReadStringDef(kSmtpCaFileSetting, AnsiString());
}

std::vector<TOrderingViaSMTPParams> CZOVInternetFeaturesManager::BuildServerList() const {
  std::vector<TOrderingViaSMTPParams> servers;
  // As saved now: the preferences dialog may have changed them since the program started.
  CPreferences prefs;
  prefs.Load();
  TSMTPParams own;
  if (prefs.FillSMTPParams(own)) {
    TOrderingViaSMTPParams entry;
    entry.Host = TrimBlanks(own.Host);
    // A port of zero or less means none was set, and 25 takes its place.
    entry.Port = own.Port > 0 ? own.Port : 25;
    entry.NeedAuthentication = own.NeedAuthentication;
    entry.Login = own.Login;
    entry.Password = own.Password;
    servers.push_back(entry);
  }
  TOrderingViaSMTPParams maker;
  // The maker's entry starts from the built-in host and port, which stand when the settings cannot
  // be opened. NeedAuthentication keeps its default false, so this server is given no login.
  maker.MakerServer = true;
  maker.Host = kDefaultMakerSmtpServer;
  maker.Port = kDefaultMakerSmtpPort;
  CRegistryManager settings(kAppSettingsKey, false);
  if (settings.FOpened) {
    maker.Host = TrimBlanks(settings.ReadStringDef(kMakerSmtpServerSetting, kDefaultMakerSmtpServer));
    maker.Port = settings.ReadIntegerDef(kMakerSmtpPortSetting, kDefaultMakerSmtpPort);
  }
  // A host that is blank after trimming takes the maker's server off the list; without a server of
  // the user's own the list is then empty, which SendMail reports.
  if (!maker.Host.empty()) servers.push_back(maker);
  return servers;
}

AnsiString CZOVInternetFeaturesManager::ComposeMessage(const TMailParams& params,
                                                       const std::vector<TMailFile>& files,
                                                       std::time_t date) {
  // The "_" is not a Base64 character, so no line of an encoded part can be mistaken for this
  // boundary.
  const AnsiString boundary = "=_tessaline_" + RandomToken();
  AnsiString m;
  m += "Date: " + RfcDate(date) + "\r\n";
  m += "From: " + AddressHeader(params.From) + "\r\n";
  m += "Reply-To: " + AddressHeader(params.From) + "\r\n";
  // These headers only show the addresses. Delivery follows the envelope that SendThrough builds
  // from its params, so both calls need the same ones.
  m += "To: " + AddressHeader(params.Recipient) + "\r\n";
  if (!OneLine(params.Third.Address).empty()) m += "Cc: " + AddressHeader(params.Third) + "\r\n";
  m += "Subject: " + HeaderText(params.Subject) + "\r\n";
  m += AnsiString("Organization: ") + kMailOrganization + "\r\n";
  m += "Message-ID: <" + RandomToken() + "@" + kMailAgent + ">\r\n";
  m += AnsiString("X-Mailer: ") + kMailAgent + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  // The second line break makes the empty line that ends the headers.
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
  m += "This is a multi-part message in MIME format.\r\n\r\n";
  m += "--" + boundary + "\r\n";
  // Base64 also keeps long lines, bytes above 0x7F and lines starting with a dot out of the SMTP
  // conversation.
  m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  m += Base64Lines(params.Body);
  // The attachments come from this argument with their bytes already loaded; params.Attachments is
  // not looked at.
  for (const TMailFile& file : files) {
    m += "--" + boundary + "\r\n";
    m += "Content-Type: application/octet-stream; name=" + QuotedName(file.FileName) + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "Content-Disposition: attachment; filename=" + QuotedName(file.FileName) + "\r\n\r\n";
    m += Base64Lines(file.Bytes);
  }
  // The two dashes after the boundary mark the end of the last part.
  m += "--" + boundary + "--\r\n";
  return m;
}

std::int32_t GetMessageSize(const AnsiString& message) {
  // The 3 is the closing "." with CR LF, so 1000 bytes count as 1003. The minimum is taken before
  // the cast, so a huge mail gives INT32_MAX and not a negative size.
  return static_cast<std::int32_t>(std::min<std::size_t>(message.size() + 3, INT32_MAX));
}

bool IsPlainMailAddress(const AnsiString& address) {
  const std::size_t at = address.find('@');
  // Refuses "@b", "a@" and "a@b@c"; "a@b" passes, as the part after the "@" needs no dot.
  if (at == AnsiString::npos || at == 0 || at + 1 >= address.size() || address.find('@', at + 1) != AnsiString::npos)
    return false;
  return std::none_of(address.begin(), address.end(), [](char c) {
    // The cast keeps bytes above 0x7F from counting as negative and hence as control characters,
    // so UTF-8 letters pass.
    return static_cast<unsigned char>(c) <= ' ' || c == '<' || c == '>' || c == '"' || c == ',' || c == 0x7F;
  });
}

bool CZOVInternetFeaturesManager::SendThrough(const TOrderingViaSMTPParams& server, const AnsiString& message,
                                              const TMailParams& params, const TSmtpCallbacks& callbacks,
                                              AnsiString& error) {
  const AnsiString from = OneLine(params.From.Address);
  const AnsiString to = OneLine(params.Recipient.Address);
  const AnsiString copy = OneLine(params.Third.Address);
  // A bad address throws instead of returning false, because the next server could do no better
  // with it.
  if (!IsPlainMailAddress(from)) throw Exception("The sender's address \"" + from + "\" is not valid.");
  if (!IsPlainMailAddress(to)) throw Exception("The recipient's address \"" + to + "\" is not valid.");

  CURL* curl = curl_easy_init();
  if (curl == nullptr) throw Exception("The mail library cannot start.");
  // Frees the handle and the recipient list on each way out, exceptions included. libcurl does not
  // copy the list, so it has to live until the transfer is over.
  struct Cleanup {
    CURL* curl;
    curl_slist* recipients = nullptr;
    ~Cleanup() {
      curl_slist_free_all(recipients);
      curl_easy_cleanup(curl);
    }
  } cleanup{curl};
  char errorBuffer[CURL_ERROR_SIZE] = {0};
  TTransfer transfer;
  transfer.Message = &message;
  transfer.Callbacks = &callbacks;

  // For SMTP, libcurl takes the path after the host as the name to give in its greeting to the
  // server.
  const AnsiString url = "smtp://" + server.Host + ":" + std::to_string(server.Port) + "/" + kMailAgent;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp");
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  // STARTTLS or nothing: a server that does not offer it is left before anything else is said.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  // The first option checks who issued the certificate, the second that it was issued for this
  // host; neither replaces the other.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!CAFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, CAFile.c_str());
  if (server.NeedAuthentication) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, server.Login.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, server.Password.c_str());
  }
  // The greeting and STARTTLS belong to the connection; a server silent there, or later for
  // the silence time, ends the sending.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::min(30L, SilenceSeconds));
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, SilenceSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, SilenceSeconds);
  const AnsiString mailFrom = "<" + from + ">";
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
  cleanup.recipients = curl_slist_append(cleanup.recipients, ("<" + to + ">").c_str());
  // An empty copy address fails the check and simply adds no recipient.
  if (IsPlainMailAddress(copy)) cleanup.recipients = curl_slist_append(cleanup.recipients, ("<" + copy + ">").c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, cleanup.recipients);
  // With a recipient list set, the upload switch is what makes libcurl send a mail from
  // ReadMessage.
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Small pieces, so that progress and cancel come often.
  curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, 16384L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
  // Progress is off by default; without this line TransferInfo would not run, and a cancel would
  // go unnoticed while the server is silent.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, TransferInfo);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) return true;
  // Must come before the failure text: libcurl reports a cancel as just another error code.
  if (transfer.Cancelled) throw Exception(kSendCancelText);
  error = FailureText(code, errorBuffer, transfer.Connected);
  // Refused before the mail started: the next server may take it.
  if (!transfer.Connected) return false;
  // Once the server has the mail in part, another server could deliver it twice.
  throw Exception(Capitalised(DescribeMailServer(server)) + ": " + error + ".");
}

void CZOVInternetFeaturesManager::SendMail(const AnsiString& message, const TMailParams& params,
                                           TOrderingViaSMTPParams& used, const TSmtpCallbacks& callbacks) {
  const std::vector<TOrderingViaSMTPParams> servers = BuildServerList();
  if (servers.empty()) throw Exception("No mail server is set.");
  // Every server tried, and what went wrong there, one a line.
  AnsiString failures;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    // Asked here as well, since no transfer is running between two servers to notice a cancel.
    if (callbacks.Cancelled && callbacks.Cancelled()) throw Exception(kSendCancelText);
    if (callbacks.Status)
      callbacks.Status(i == 0 ? AnsiString(kConnectingStatus)
                              : AnsiString(kConnectingStatus) + " (attempt " + std::to_string(i + 1) + ")");
    AnsiString error;
    // An exception from here leaves the loop at once, and the failures collected so far are not
    // reported with it.
    if (SendThrough(servers[i], message, params, callbacks, error)) {
      // Set only on success; after an exception the caller's entry is unchanged.
      used = servers[i];
      return;
    }
    if (!failures.empty()) failures += "\n";
    failures += Capitalised(DescribeMailServer(servers[i])) + ": " + error + ".";
  }
  throw Exception(failures);
}
