// The user's preferences for sending orders straight to a mail server on 127.0.0.1 that asks
// for a login, with the price file updated the indirect way.
#pragma once

#include <string>

#include "foundation/preferences.h"

namespace mail_test {

inline void SaveDirectSmtpWithLogin(int port, const std::string& login, const std::string& password) {
  CPreferences prefs;
  prefs.Load();
  prefs.FDirectSMTP = true;
  prefs.FDirectPriceFileUpdating = false;
  prefs.FSMTPAddress = "127.0.0.1";
  prefs.FSMTPPort = port;
  prefs.FNeedSMTPAuthentication = true;
  prefs.FSMTPLogin = login;
  prefs.FSMTPPassword = password;
  prefs.Save();
}

}  // namespace mail_test
