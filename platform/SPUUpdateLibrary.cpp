/*
 * Maps the C-style update functions onto the single SPUUpdateChecker held by setInstance(). The
 * appcast address may be given before or after win_sparkle_init(); the other forwarded calls take
 * effect only between win_sparkle_init() and win_sparkle_cleanup().
 */
#include "SPUUpdateLibrary.h"

#include "SPUUpdateChecker.h"

#include <QString>
#include <QUrl>

namespace {

// Settings given before win_sparkle_init() are kept until the checker exists.
QUrl pendingAppcast;

SPUUpdateChecker* checker()
{
    return SPUUpdateChecker::instance();
}

} // namespace

void win_sparkle_set_appcast_url(const char* url)
{
    pendingAppcast = QUrl(QString::fromUtf8(url));
    if (checker())
        checker()->setAppcastUrl(pendingAppcast);
}

void win_sparkle_set_lang(const char* lang)
{
    // The checker's texts are Czech only.
    Q_UNUSED(lang)
}

void win_sparkle_init()
{
    if (checker())
        return;
    auto* created = new SPUUpdateChecker();
    created->setAppcastUrl(pendingAppcast);
    SPUUpdateChecker::setInstance(created);
}

void win_sparkle_set_shutdown_request_callback(void (*callback)())
{
    if (checker())
        checker()->setShutdownRequestCallback(callback);
}

void win_sparkle_set_automatic_check_for_updates(int state)
{
    if (checker())
        checker()->setAutomaticChecks(state != 0);
}

void win_sparkle_check_update_with_ui()
{
    if (checker())
        checker()->checkWithUi();
}

void win_sparkle_cleanup()
{
    // Deleting null does nothing, so this may be called without a checker. Clearing the pointer
    // lets a later win_sparkle_init() create a new one.
    delete checker();
    SPUUpdateChecker::setInstance(nullptr);
}
