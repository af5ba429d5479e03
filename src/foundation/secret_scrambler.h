// Secret strings for the settings store (the SMTP password and the like): scrambled with the
// keyed scrambler of the price-file unit, under a key made at random for each user on first use
// and kept in an owner-only file beside the settings, so that no key is built into the program.
#pragma once

#include <cstdint>

#include "foundation/types.h"

struct SecretScramblerKey {
  std::uint16_t K1 = 0;  // initial state
  std::uint16_t K2 = 0;  // multiplier
  std::uint16_t K3 = 0;  // increment
  bool operator==(const SecretScramblerKey&) const = default;
};

// The key of the secret preferences, and the payment data's key (the same multiplier and
// increment with an initial state of its own). Read from "secret.key" in the settings folder;
// made and written (mode 0600) when that file is missing or damaged. Throws Exception when the
// file can be neither read nor made.
SecretScramblerKey PreferencesSecretKey();
SecretScramblerKey PaymentSecretKey();

// The stored form of a secret: the check mark followed by the text (up to a zero byte, which no
// typed secret holds), scrambled. The scrambled form may hold zero bytes; the settings store
// keeps them, and the inverse reads the whole stored length, so no secret is cut short and none
// is limited in length. The mark tells a value scrambled under another key (settings copied
// from another machine, a key file that is gone) from a readable one. An empty secret is stored
// as an empty text.
inline constexpr const char kSecretCheckMark[] = "TSK1";
AnsiString ScrambleSecret(const AnsiString& text, const SecretScramblerKey& key);
// False, with an empty text, when the stored value was not scrambled under this key; such a
// secret is lost and the user has to give it again. An empty stored value is an empty secret.
bool UnscrambleSecret(const AnsiString& scrambled, const SecretScramblerKey& key, AnsiString& text);
// The secret, or an empty text when it cannot be read.
AnsiString UnscrambleSecret(const AnsiString& scrambled, const SecretScramblerKey& key);
