/*
 * Turns the names and descriptions of the recorder's inputs into the short list offered for
 * recording. available() asks the recorder for both and hands them as parallel lists to select(),
 * which passes them through unless names with the ALSA prefix appear. In that case it keeps the
 * system default and one entry per card, using nameOf() on its own half-built list to keep
 * descriptions distinct.
 */
#include "SPUAudioInputs.h"

#include <QAudioRecorder>
#include <QCoreApplication>

#include <algorithm>

namespace {

const QLatin1String defaultInput("default:");
const QLatin1String alsaPrefix("alsa:");
const QLatin1String cardDefault("sysdefault:CARD=");
const QLatin1String cardDevice("plughw:CARD=");

QString cardOf(const QString& alsaName)
{
    // The card name runs from behind "CARD=" (5 characters) to the next comma:
    // "alsa:plughw:CARD=PCH,DEV=0" gives "PCH".
    const int at = alsaName.indexOf(QLatin1String("CARD="));
    if (at < 0)
        return QString();
    return alsaName.mid(at + 5).section(QLatin1Char(','), 0, 0);
}

// ALSA describes a device in two lines, the card and then what the device
// is for ("Default Audio Device"); the first line names it for a person.
QString firstLine(const QString& description)
{
    return description.section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

QList<SPUAudioInputs::Input> SPUAudioInputs::select(const QStringList& names, const QStringList& descriptions)
{
    const bool alsaBackEnd
        = std::any_of(names.cbegin(), names.cend(), [](const QString& name) { return name.startsWith(alsaPrefix); });
    QList<Input> inputs;
    if (!alsaBackEnd) {
        for (int i = 0; i < names.size(); ++i)
            inputs.append({ names.at(i), descriptions.value(i) });
        return inputs;
    }

    if (names.contains(defaultInput))
        inputs.append({ defaultInput, QCoreApplication::translate("SPUAudioInputs", "Výchozí vstup systému") });

    // One entry per sound card: its default device, else its first device.
    QStringList cards;
    // The preferred kind is the outer loop, so a card listed under both kinds gets its
    // "sysdefault" entry whatever the order of names. The second pass only adds cards not yet in
    // `cards`.
    for (const QLatin1String& kind : { cardDefault, cardDevice }) {
        for (int i = 0; i < names.size(); ++i) {
            const QString& name = names.at(i);
            if (!name.startsWith(alsaPrefix) || !name.mid(alsaPrefix.size()).startsWith(kind))
                continue;
            const QString card = cardOf(name);
            if (card.isEmpty() || cards.contains(card))
                continue;
            cards.append(card);
            QString description = firstLine(descriptions.value(i));
            // The description is also the key by which nameOf() finds an input, so it must be
            // neither empty nor shared by two entries.
            if (description.isEmpty())
                description = card;
            // Two cards of the same make differ by their card name.
            if (!nameOf(inputs, description).isEmpty())
                description += QStringLiteral(" (%1)").arg(card);
            inputs.append({ name, description });
        }
    }
    return inputs;
}

QList<SPUAudioInputs::Input> SPUAudioInputs::available(const QAudioRecorder& recorder)
{
    const QStringList names = recorder.audioInputs();
    QStringList descriptions;
    for (const QString& name : names)
        descriptions.append(recorder.audioInputDescription(name));
    return select(names, descriptions);
}

QString SPUAudioInputs::nameOf(const QList<Input>& inputs, const QString& description)
{
    for (const Input& input : inputs) {
        if (input.description == description)
            return input.name;
    }
    return QString();
}
