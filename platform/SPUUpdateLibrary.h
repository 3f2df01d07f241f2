#pragma once

// The update check. The program calls these functions by the names of the
// update library of its Windows installer; this build supplies its own small
// implementation (SPUUpdateChecker): it reads the appcast, compares the newest
// version listed there with the running version and tells the examiner. It
// never downloads or runs anything.

void win_sparkle_set_appcast_url(const char* url);
void win_sparkle_set_lang(const char* lang);
void win_sparkle_init();
void win_sparkle_set_shutdown_request_callback(void (*callback)());
void win_sparkle_set_automatic_check_for_updates(int state);
void win_sparkle_check_update_with_ui();
void win_sparkle_cleanup();
