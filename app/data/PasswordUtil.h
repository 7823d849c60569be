#pragma once
// Passwords kept in the settings file: Blowfish in 8-bit cipher feedback under a key
// derived from the program's own pass phrase, stored as Base64. This hides a password
// from a casual reader of the file; it is no protection against anyone who has the
// program.
#include <QString>

namespace app {

// The Base64 text of the encrypted UTF-16LE bytes: 2n bytes for n characters.
QString EncryptPassword(const QString& Text);
// The inverse. A text that is not Base64 gives the empty text.
QString DecryptPassword(const QString& Text);
// Both directions; a new cipher for every call. The empty text gives the empty text.
QString CryptPassword(const QString& Text, bool Encrypt);

} // namespace app
