// soundgen: writes the loudspeaker test sound as a 16-bit mono WAV file.
//
//   soundgen <output.wav>
//
// The sound is a soft three-note chime (C5, E5, G5, then the chord), about two
// seconds long, with a bell-like envelope, so the examiner can tell at once
// whether both the left and right speakers play (the signal is the same on
// every channel the player opens).

#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double pi = 3.14159265358979323846;

void addNote(std::vector<double>& buffer, double startSeconds, double frequency, double seconds, double gain)
{
    const auto start = static_cast<size_t>(startSeconds * sampleRate);
    const auto length = static_cast<size_t>(seconds * sampleRate);
    for (size_t i = 0; i < length && start + i < buffer.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double attack = std::min(1.0, t / 0.01);
        const double envelope = attack * std::exp(-3.2 * t);
        const double tone = std::sin(2 * pi * frequency * t)
            + 0.35 * std::sin(2 * pi * 2 * frequency * t) * std::exp(-6 * t)
            + 0.12 * std::sin(2 * pi * 3 * frequency * t) * std::exp(-9 * t);
        buffer[start + i] += gain * envelope * tone;
    }
}

void put16(QByteArray& out, quint16 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 2);
}

void put32(QByteArray& out, quint32 v)
{
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), 4);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen <output.wav>\n");
        return 1;
    }
    std::vector<double> buffer(static_cast<size_t>(2.4 * sampleRate), 0.0);
    addNote(buffer, 0.00, 523.25, 1.2, 0.30);
    addNote(buffer, 0.28, 659.25, 1.2, 0.28);
    addNote(buffer, 0.56, 783.99, 1.8, 0.26);
    addNote(buffer, 0.56, 523.25, 1.8, 0.12);

    QByteArray samples;
    samples.reserve(static_cast<int>(buffer.size() * 2));
    for (size_t i = 0; i < buffer.size(); ++i) {
        const double fadeOut = std::min(1.0, static_cast<double>(buffer.size() - i) / (0.05 * sampleRate));
        const double v = std::max(-1.0, std::min(1.0, buffer[i] * fadeOut));
        put16(samples, static_cast<quint16>(static_cast<qint16>(std::lround(v * 32000))));
    }

    QByteArray wav("RIFF");
    put32(wav, static_cast<quint32>(36 + samples.size()));
    wav.append("WAVEfmt ");
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, sampleRate);
    put32(wav, sampleRate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav.append("data");
    put32(wav, static_cast<quint32>(samples.size()));
    wav.append(samples);

    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(wav) != wav.size()) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
