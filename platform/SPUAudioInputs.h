#pragma once

#include <QList>
#include <QString>

class QAudioRecorder;

// The recording inputs offered to the examiner. The multimedia back end lists
// every capture plug-in of the sound system besides the real inputs (on
// Linux the ALSA converters and the "null" device, described in words meant
// for developers). This keeps the inputs a microphone can be on, each under
// a readable name: the system's default input and one entry per sound card.
// On Windows the back end lists the devices themselves, which pass through.
class SPUAudioInputs
{
public:
    struct Input
    {
        QString name; // what the recorder is given
        QString description; // what the menu shows and the setting stores
    };

    // The inputs worth offering among the back end's `names`, whose
    // descriptions `descriptions` gives in the same order.
    static QList<Input> select(const QStringList& names, const QStringList& descriptions);

    // The same for the recorder's own list.
    static QList<Input> available(const QAudioRecorder& recorder);

    // The input shown as `description`, or an empty name when none is.
    static QString nameOf(const QList<Input>& inputs, const QString& description);
};
