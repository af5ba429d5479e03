/*
 * Sorts an exception into one to ignore, one to hint at or one to log and show, builds its text,
 * writes the log entry and keeps the one handler for exceptions nobody caught. Classifying,
 * describing and logging do not call one another, so the caller decides which steps run. Setting
 * and calling the handler share a single static object.
 */
#include "app/app_exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <typeinfo>

#include "foundation/data_table.h"
#include "foundation/exceptions.h"
#include "foundation/system_helpers.h"

namespace {

TAppExceptionHandler& Handler() {
  static TAppExceptionHandler handler;
  return handler;
}

AnsiString ClassName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; when it fails, the
  // raw type name is used instead.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? AnsiString(name.get()) : AnsiString(type.name());
}

AnsiString Limited(AnsiString text) {
  if (text.size() > kExceptionDescriptionLimit) text.resize(kExceptionDescriptionLimit);
  return text;
}

}  // namespace

TAppExceptionAction ClassifyAppException(const std::exception& e) {
  if (const auto* data = dynamic_cast<const EDataInvalid*>(&e); data != nullptr && data->Reported)
    return TAppExceptionAction::Handled;
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return TAppExceptionAction::LowResources;
  // rfind from position 0 can match only there, so this is a prefix test: "Error: not enough
  // storage" does not count.
  if (UpperCaseAscii(e.what()).rfind("NOT ENOUGH STORAGE", 0) == 0) return TAppExceptionAction::LowResources;
  return TAppExceptionAction::LogAndShow;
}

AnsiString ExceptionDescription(const std::exception& e) {
  return Limited("Exception " + ClassName(typeid(e)) + ": " + e.what());
}

AnsiString UnknownExceptionDescription() { return "Exception of an unknown class"; }

AnsiString ExceptLogDateTimeText(std::time_t when) {
  std::tm local {};
  localtime_r(&when, &local);
  char date[64] = {}, time[64] = {};
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(time, sizeof time, "%X", &local);
  return AnsiString(date) + " " + time;
}

bool LogAppException(const AnsiString& description, std::time_t when) {
  try {
    AppendToExceptionLog(ExceptLogDateTimeText(when));
    AppendToExceptionLog(Limited(description));
    AppendToExceptionLog(kExceptLogSeparator);
    return true;
  } catch (const std::exception&) {
    // a locked or full log costs the entry, never the message to the user
    return false;
  }
}

TAppExceptionHandler SetAppExceptionHandler(TAppExceptionHandler handler) {
  // After the swap the parameter holds the previous handler, which the caller gets back to chain
  // or restore.
  std::swap(Handler(), handler);
  return handler;
}

bool HandleAppException(std::exception_ptr error) {
  // Calls a copy, so a handler that installs another while it runs does not destroy itself.
  TAppExceptionHandler handler = Handler();
  if (!handler) return false;
  handler(error);
  return true;
}
