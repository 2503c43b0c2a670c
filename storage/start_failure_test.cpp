// The text a failed start-up shows, fed with the failures the installed key really produces.

#include "storage/start_failure.h"

#include <gtest/gtest.h>

#include "storage/keys.h"
#include "storage/secret_store_memory.h"

namespace varnel {
namespace {

TEST(StartFailureText, UnreachableCredentialStoreAddsTheHintOnItsOwnLine) {
  MemorySecretStore store;
  store.make_unavailable("Cannot autolaunch D-Bus without X11 $DISPLAY");
  const auto key = installed_key(store, false);
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(start_failure_text(key.error()),
            "database init failed: secret store unavailable: Cannot autolaunch D-Bus without X11 $DISPLAY\n"
            "To keep your data in a passphrase-protected folder instead, set VARNEL_DATA_DIR to that folder and "
            "start again.");
}

TEST(StartFailureText, OtherFailuresKeepTheirTextAlone) {
  for (const std::string error :
       {"could not store key: read-only", "no app data dir: no home",
        "could not create data dir: Permission denied (/media/usb/data)",
        "database is unreadable (wrong key?): file is not a database",
        // only the store's own failure, not a reason that mentions it
        "could not read key: secret store unavailable: x",
        // a keyring that is there, locked or silent: the data is in it, not in another folder
        "secret store unavailable: the keyring is locked",
        "secret store unavailable: the keyring did not answer in time",
        "another Varnel is already using this data folder (/home/u/.local/share/app.varnel.desktop)"}) {
    EXPECT_EQ(start_failure_text(error), "database init failed: " + error);
  }
}

}  // namespace
}  // namespace varnel
