/*
 * Synthesises sound effects and music loops sample by sample and writes them as MP3 through
 * libsndfile. Each effect fills a mono buffer directly, summing oscillators, noise from Random
 * objects built from fixed seeds, and the state-variable Filter. Music goes through Song instead,
 * which places voice lambdas at beat positions into two double-precision channels that wrap at the
 * loop length. Both paths end in finished(), which scales the peak to kPeak and fades the ends.
 * writeMp3 then encodes any Audio at kSampleRate with a constant bit rate.
 */
#include "tools/asset_gen/Sound.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "tools/asset_gen/Random.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Every sound peaks here before encoding, well under -3 dBFS, so the encoder's ripple stays
// under it too.
constexpr double kPeak = 0.5;
// Seconds of fade at each end; at 44100 Hz this is size_t(220.5) = 220 frames.
constexpr double kLoopFade = 0.005;

// Equal-tempered MIDI note to hertz, with note 69 at 440 Hz; for example 60 gives 440 * 2^(-9/12),
// about 261.6 Hz.
double hz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

/// A resonant state-variable filter, stepped once a sample.
struct Filter {
    double low = 0;
    double band = 0;

    /// Returns the low-pass output; `band` holds the band-pass one.
    double step(double in, double cutoff, double damping) {
        // The cutoff is capped at kSampleRate / 6.5, about 6785 Hz, so the highest cutoff used
        // here, 6000 Hz, passes uncapped. `low` advances from the old band before `high` is
        // formed, and band then takes the new high. A smaller damping feeds back less band and
        // rings more: 0.35 is sharp, 1.2 soft.
        const double f = 2.0 * std::sin(kPi * std::min(cutoff, kSampleRate / 6.5) / kSampleRate);
        low += f * band;
        const double high = in - low - damping * band;
        band += f * high;
        return low;
    }
};

Audio mono(double seconds) {
    Audio audio;
    audio.channels = 1;
    // The length is rounded to whole samples; for example 0.12 s gives 5292.
    audio.samples.assign(size_t(std::lround(seconds * kSampleRate)), 0.0f);
    return audio;
}

void normalise(Audio& audio, double peak) {
    float top = 0;
    for (float s : audio.samples) {
        top = std::max(top, std::fabs(s));
    }
    // A silent buffer is left as it is, which also avoids dividing by zero.
    if (top <= 0) {
        return;
    }
    // This scales up as well as down, so the loudest sample ends at exactly `peak` whatever the
    // level before.
    const float gain = float(peak / top);
    for (float& s : audio.samples) {
        s *= gain;
    }
}

/// A few milliseconds of fade at both ends, so that a loop or a cut does not click.
void fadeEnds(Audio& audio, double seconds) {
    const size_t frames = audio.frames();
    // Capping at half the frames keeps the front and back fades from overlapping in a short
    // buffer.
    const size_t n = std::min(frames / 2, size_t(seconds * kSampleRate));
    for (size_t i = 0; i < n; ++i) {
        // A raised cosine that is 0 at the very first and last frame and nears 1 at n.
        const float g = float(0.5 - 0.5 * std::cos(kPi * double(i) / double(n)));
        for (int c = 0; c < audio.channels; ++c) {
            audio.samples[i * audio.channels + c] *= g;
            audio.samples[(frames - 1 - i) * audio.channels + c] *= g;
        }
    }
}

Audio finished(Audio audio) {
    // Normalising first sets the peak on the unfaded signal. The fade only lowers samples, so the
    // peak stays at most kPeak.
    normalise(audio, kPeak);
    fadeEnds(audio, kLoopFade);
    return audio;
}

// ---- Music -------------------------------------------------------------------------------

/// A loop of whole bars. Notes that ring past the end wrap round to the start, so the loop
/// has no gap and no cut-off tail where it joins.
class Song {
public:
    // The loop is bars * 4 beats long. For example, 84 bpm and 8 bars give 32 * 60 / 84 s * 44100
    // = 1,008,000 frames.
    Song(double bpm, int bars) : _beat(60.0 / bpm) {
        _frames = size_t(std::lround(bars * 4 * _beat * kSampleRate));
        _left.assign(_frames, 0.0);
        _right.assign(_frames, 0.0);
    }

    double beat() const { return _beat; }

    /// Adds a voice that starts at a beat and lasts `seconds`; `voice(t)` is called once for
    /// each sample in time order (t in seconds from its start). Pan -1 left to 1 right.
    void add(double startBeat, double seconds, double pan, double gain,
             const std::function<double(double)>& voice) {
        const size_t start = size_t(std::lround(startBeat * _beat * kSampleRate));
        // The start is rounded to the nearest sample, but the length is truncated.
        const size_t count = size_t(seconds * kSampleRate);
        // The pan maps to an angle from 0 to pi/2, which keeps gl² + gr² = 2 * gain². At pan 0
        // both channels get exactly `gain`. At pan -1 the left gets gain * sqrt(2) and the right
        // gets nothing.
        const double angle = (pan + 1.0) * kPi / 4.0;
        const double gl = gain * std::cos(angle) * std::sqrt(2.0);
        const double gr = gain * std::sin(angle) * std::sqrt(2.0);
        for (size_t i = 0; i < count; ++i) {
            const double s = voice(double(i) / kSampleRate);
            // The modulo sends samples past the loop end back to the start. A voice longer than
            // the loop overlaps itself.
            const size_t at = (start + i) % _frames;
            _left[at] += s * gl;
            _right[at] += s * gr;
        }
    }

    // Voices are summed in double and only turned to float here. finished() then normalises the
    // whole mix, so the gains passed to add() set only relative levels.
    Audio mix() const {
        Audio audio;
        audio.channels = 2;
        audio.samples.resize(_frames * 2);
        for (size_t i = 0; i < _frames; ++i) {
            audio.samples[i * 2] = float(_left[i]);
            audio.samples[i * 2 + 1] = float(_right[i]);
        }
        return finished(std::move(audio));
    }

private:
    double _beat;
    size_t _frames;
    std::vector<double> _left;
    std::vector<double> _right;
};

double smoothAttack(double t, double attack) {
    // A raised-cosine rise from 0 to 1 over `attack` seconds, then flat.
    return t >= attack ? 1.0 : 0.5 - 0.5 * std::cos(kPi * t / attack);
}

/// Held for `hold` seconds, then dies away with the time constant.
double release(double t, double hold, double tau) {
    // Continuous at `hold`. For example, with tau 0.35 the level is 1/e, about 0.37, at 0.35 s
    // past the hold.
    return t <= hold ? 1.0 : std::exp(-(t - hold) / tau);
}

std::function<double(double)> pad(double f, double hold) {
    return [f, hold](double t) {
        double s = 0;
        for (int k = 1; k <= 4; ++k) {
            // Harmonic weights 1/k^1.7 come to about 1, 0.31, 0.15 and 0.095.
            const double w = 1.0 / std::pow(k, 1.7);
            // Each harmonic is doubled by a copy 0.4 % sharp with a 1.3 rad offset, so the pair
            // beats slowly. At 261.6 Hz the beat is about 1.05 Hz.
            s += w * (std::sin(kTwoPi * k * f * t) + std::sin(kTwoPi * k * f * 1.004 * t + 1.3));
        }
        return 0.5 * s * smoothAttack(t, 0.4) * release(t, hold, 0.35);
    };
}

std::function<double(double)> pluck(double f) {
    return [f](double t) {
        // FM with the modulator at twice the carrier. The index falls from 1.6 with a 0.12 s
        // constant, so the note starts bright and turns almost pure.
        const double index = 1.6 * std::exp(-t / 0.12);
        const double s = std::sin(kTwoPi * f * t + index * std::sin(kTwoPi * 2 * f * t));
        return s * std::min(1.0, t / 0.003) * std::exp(-t / 0.32);
    };
}

std::function<double(double)> epiano(double f) {
    return [f](double t) {
        // The modulator is at the carrier frequency, and its index decays over 0.45 s.
        const double index = 1.1 * std::exp(-t / 0.45);
        const double body = std::sin(kTwoPi * f * t + index * std::sin(kTwoPi * f * t));
        // The seventh harmonic dies within about 50 ms and gives a short metallic strike on top of
        // the body.
        const double tine = 0.18 * std::sin(kTwoPi * 7 * f * t) * std::exp(-t / 0.05);
        return (body + tine) * std::min(1.0, t / 0.004) * std::exp(-t / 0.9);
    };
}

std::function<double(double)> bass(double f, double hold) {
    return [f, hold](double t) {
        const double s = std::sin(kTwoPi * f * t) + 0.25 * std::sin(kTwoPi * 2 * f * t);
        // The 1.2 s decay shapes the held note, and the 30 ms release cuts it off soon after
        // `hold`.
        return s * std::min(1.0, t / 0.005) * std::exp(-t / 1.2) * release(t, hold, 0.03);
    };
}

std::function<double(double)> lead(double f, double hold) {
    return [f, hold](double t) {
        const double p = kTwoPi * f * t;
        // Only odd harmonics (1, 3, 5) are used. The level then settles from 1 to 0.75 over about
        // 0.1 s.
        const double s = std::sin(p) + 0.2 * std::sin(3 * p) + 0.08 * std::sin(5 * p);
        return s * std::min(1.0, t / 0.01) * (0.75 + 0.25 * std::exp(-t / 0.1)) *
               release(t, hold, 0.05);
    };
}

std::function<double(double)> kick() {
    return [](double t) {
        const double k = 0.035;
        // The phase is the integral of a frequency of 48 + 92 * exp(-t / k) Hz. The pitch
        // therefore starts at 140 Hz and falls toward 48 Hz with a 35 ms constant.
        const double phase = kTwoPi * (48 * t + (140 - 48) * k * (1 - std::exp(-t / k)));
        return std::sin(phase) * std::exp(-t / 0.13);
    };
}

std::function<double(double)> snare(uint64_t seed) {
    // The noise source and filter sit behind shared pointers, so every copy of the returned
    // function advances one state. This is why Song::add must call each voice once a sample, in
    // time order.
    auto rng = std::make_shared<Random>(seed);
    auto filter = std::make_shared<Filter>();
    return [rng, filter](double t) {
        filter->step(rng->signedUniform(), 2200, 0.8);
        // Noise band-passed at 2200 Hz is layered over a 190 Hz tone that dies faster.
        return 1.6 * filter->band * std::exp(-t / 0.06) +
               0.5 * std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.04);
    };
}

std::function<double(double)> hat(uint64_t seed) {
    auto rng = std::make_shared<Random>(seed);
    auto filter = std::make_shared<Filter>();
    return [rng, filter](double t) {
        const double n = rng->signedUniform();
        const double low = filter->step(n, 6000, 1.0);
        // Subtracting the low-pass output leaves the noise above about 6000 Hz, decaying over 18
        // ms.
        return (n - low) * std::exp(-t / 0.018);
    };
}

/// A chord as MIDI notes, lowest first.
using Chord = std::vector<int>;

/// A pluck with two echoes that answer from the other side.
void echoedPluck(Song& song, double beat, int note, double pan, double gain) {
    song.add(beat, 1.4, pan, gain, pluck(hz(note)));
    // The first echo comes 0.75 beat later on the opposite side at 35 % of the gain. The second
    // comes at 1.5 beats back on the first side at 12 %.
    song.add(beat + 0.75, 1.4, -pan, gain * 0.35, pluck(hz(note)));
    song.add(beat + 1.5, 1.4, pan, gain * 0.12, pluck(hz(note)));
}

}  // namespace

// ---- Effects -----------------------------------------------------------------------------

Audio clickSound() {
    Audio audio = mono(0.12);
    Random rng(0xC11C);
    double phase = 0;
    for (size_t i = 0; i < audio.samples.size(); ++i) {
        const double t = double(i) / kSampleRate;
        // The pitch glides from 1020 Hz down toward 320 Hz with a 12 ms constant. The phase is
        // accumulated sample by sample, so the changing frequency leaves no jumps.
        const double f = 320 + 700 * std::exp(-t / 0.012);
        phase += kTwoPi * f / kSampleRate;
        const double env = (1 - std::exp(-t / 0.0015)) * std::exp(-t / 0.028);
        audio.samples[i] =
            float(std::sin(phase) * env + 0.12 * rng.signedUniform() * std::exp(-t / 0.004));
    }
    return finished(std::move(audio));
}

Audio yumSound() {
    Audio audio = mono(0.42);
    Random rng(0x7E77);
    struct Bite {
        double start, length, from, to;
    };
    // Two upward glides: notes 72 to 74, then a 20 ms gap, then 77 to 81. The second ends at 0.42
    // s, the buffer's length, and the loop bound also stops any overrun.
    const Bite bites[] = {{0.0, 0.17, hz(72), hz(74)}, {0.19, 0.23, hz(77), hz(81)}};
    for (const Bite& bite : bites) {
        // Phase and both filters start fresh for each bite.
        double phase = 0;
        Filter crunch;
        Filter tone;
        const size_t first = size_t(bite.start * kSampleRate);
        const size_t count = size_t(bite.length * kSampleRate);
        for (size_t i = 0; i < count && first + i < audio.samples.size(); ++i) {
            const double t = double(i) / kSampleRate;
            const double u = t / bite.length;
            phase += kTwoPi * (bite.from + (bite.to - bite.from) * u) / kSampleRate;
            const double voice =
                std::sin(phase) + 0.35 * std::sin(2 * phase) + 0.12 * std::sin(3 * phase);
            // The envelope has an 8 ms rise and holds to the middle of the bite. It then decays
            // with a constant of 0.18 of the bite's length and ends with a 10 ms linear fade to
            // zero.
            const double env = std::min(1.0, t / 0.008) *
                               (u < 0.5 ? 1.0 : std::exp(-(u - 0.5) / 0.18)) *
                               std::min(1.0, (bite.length - t) / 0.01);
            crunch.step(rng.signedUniform(), 3000, 0.6);
            const double munch = 0.6 * crunch.band * std::exp(-t / 0.02);
            audio.samples[first + i] += float(tone.step(voice * env, 2500, 1.2) + munch);
        }
    }
    return finished(std::move(audio));
}

Audio gameOverSound() {
    Audio audio = mono(0.98);
    struct Wah {
        double start, length, from, to;
        bool vibrato;
    };
    // Three falls: a steady 67, then a steady 66, then 65 sliding down to 62 with vibrato.
    const Wah wahs[] = {{0.0, 0.26, hz(67), hz(67), false},
                        {0.28, 0.26, hz(66), hz(66), false},
                        {0.56, 0.42, hz(65), hz(62), true}};
    for (const Wah& wah : wahs) {
        double phase = 0;
        Filter filter;
        const size_t first = size_t(wah.start * kSampleRate);
        const size_t count = size_t(wah.length * kSampleRate);
        for (size_t i = 0; i < count && first + i < audio.samples.size(); ++i) {
            const double t = double(i) / kSampleRate;
            const double u = t / wah.length;
            // An exponential glide, so the pitch moves evenly in semitones. Where `from` equals
            // `to`, f stays constant.
            double f = wah.from * std::pow(wah.to / wah.from, u);
            if (wah.vibrato) {
                // The vibrato is ±1.5 % at 5.5 Hz and fades in over the first 0.15 s.
                f *= 1.0 + 0.015 * std::sin(kTwoPi * 5.5 * t) * std::min(1.0, t / 0.15);
            }
            phase += kTwoPi * f / kSampleRate;
            // A band-limited saw: harmonics up to 8 kHz.
            double saw = 0;
            // For example, note 67 (about 392 Hz) gets 20 harmonics. The max() keeps at least one.
            const int harmonics = std::max(1, int(8000 / f));
            for (int k = 1; k <= harmonics; ++k) {
                saw += std::sin(k * phase) / k;
            }
            // The cutoff opens from 350 Hz to 2250 Hz at 38 % of the note. It closes back to 350
            // Hz by 77 % and stays there, which gives the wah.
            const double cutoff =
                350 + 1900 * std::pow(std::sin(kPi * std::min(u * 1.3, 1.0)), 1.5);
            // A 15 ms rise, and a 60 ms linear fall that reaches zero at the note's end.
            const double env = std::min(1.0, t / 0.015) * std::min(1.0, (wah.length - t) / 0.06);
            audio.samples[first + i] += float(filter.step(saw, cutoff, 0.35) * env);
        }
    }
    return finished(std::move(audio));
}

Audio tickTackSound() {
    Audio audio = mono(0.32);
    Random rng(0x71C7);
    struct Knock {
        double start, high, low;
    };
    // The second knock, at 0.16 s, has both frequencies an octave lower than the first.
    const Knock knocks[] = {{0.0, 2500, 1250}, {0.16, 1700, 850}};
    for (const Knock& knock : knocks) {
        const size_t first = size_t(knock.start * kSampleRate);
        // Each knock runs to the end of the buffer rather than for a set length. Its 18 ms decay
        // makes the rest of the tail negligible.
        for (size_t i = first; i < audio.samples.size(); ++i) {
            const double t = double(i - first) / kSampleRate;
            const double wood =
                (0.6 * std::sin(kTwoPi * knock.high * t) + 0.4 * std::sin(kTwoPi * knock.low * t)) *
                std::exp(-t / 0.018);
            audio.samples[i] += float(wood + 0.5 * rng.signedUniform() * std::exp(-t / 0.0015));
        }
    }
    return finished(std::move(audio));
}

// ---- Music -------------------------------------------------------------------------------

Audio menuMusic() {
    // Calm: C, A minor, F, G, two bars each, at 84 beats a minute.
    Song song(84, 8);
    // C, A minor, F and G as MIDI triads. Each root sits one or more octaves below its chord.
    const Chord chords[] = {{60, 64, 67}, {57, 60, 64}, {57, 60, 65}, {59, 62, 67}};
    const int roots[] = {48, 45, 41, 43};
    // Indexes into `tones`, one entry per half beat.
    const int arpeggio[] = {0, 2, 1, 2, 3, 2, 1, 2};
    const double twoBars = 8 * song.beat();
    for (int c = 0; c < 4; ++c) {
        const Chord& chord = chords[c];
        const double bar = c * 8.0;
        for (size_t k = 0; k < chord.size(); ++k) {
            // The chord's three notes are panned left, centre and right. Each pad holds for two
            // bars plus 1.5 s, so its tail rings under the next chord, and the last one wraps
            // under the first.
            song.add(bar, twoBars + 1.5, -0.4 + 0.4 * double(k), 0.045, pad(hz(chord[k]), twoBars));
        }
        // Bass on every second beat, four notes per chord.
        for (int half = 0; half < 4; ++half) {
            song.add(bar + half * 2, 2 * song.beat() + 0.2, 0, 0.22,
                     bass(hz(roots[c]), 1.8 * song.beat()));
        }
        // The chord an octave up, plus its lowest note two octaves up. Sixteen half-beat steps
        // fill the chord's two bars.
        const int tones[] = {chord[0] + 12, chord[1] + 12, chord[2] + 12, chord[0] + 24};
        for (int step = 0; step < 16; ++step) {
            echoedPluck(song, bar + step * 0.5, tones[arpeggio[step % 8]], step % 2 ? 0.3 : -0.3,
                        step % 4 == 0 ? 0.13 : 0.1);
        }
    }
    return song.mix();
}

Audio gameMusic() {
    // Upbeat: G, D, E minor, C, one bar each, four times, at 132 beats a minute.
    Song song(132, 16);
    const Chord chords[] = {{55, 59, 62}, {62, 66, 69}, {64, 67, 71}, {60, 64, 67}};
    const int roots[] = {43, 38, 40, 36};
    // Semitone offsets from the root for each half beat: root, octave and fifth.
    const int bassline[] = {0, 0, 12, 0, 0, 12, 7, 12};
    const int scale[] = {67, 69, 71, 74, 76, 79, 81, 83};  // G major pentatonic from G4

    // Two four-bar phrases of melody, made once from a fixed seed: A A' B A.
    Random rng(0x6A3E);
    struct Step {
        double beat, length;
        int note;
    };
    // A random walk over the eight scale degrees. Each bar is filled exactly to four beats by
    // half- and whole-beat lengths. About 15 % of the slots are rests, and only sounded notes move
    // the degree.
    const auto phrase = [&](int startDegree) {
        std::vector<Step> steps;
        int degree = startDegree;
        for (int bar = 0; bar < 4; ++bar) {
            double beat = 0;
            while (beat < 4) {
                const double length = rng.uniform() < 0.6 ? 0.5 : 1.0;
                if (rng.uniform() < 0.85) {
                    degree = std::clamp(degree + rng.below(5) - 2, 0, 7);
                    steps.push_back({bar * 4 + beat, length, scale[degree]});
                }
                beat += length;
            }
        }
        return steps;
    };
    const std::vector<Step> a = phrase(2);
    // `a` is built before `b` from the same generator, so swapping these lines would change both
    // phrases.
    const std::vector<Step> b = phrase(5);
    const std::vector<Step>* melody[] = {&a, &a, &b, &a};

    for (int bar = 0; bar < 16; ++bar) {
        const int c = bar % 4;
        const double start = bar * 4.0;
        for (int step = 0; step < 8; ++step) {
            // Bass on every half beat, held for 0.38 beat with a quick release.
            song.add(start + step * 0.5, 0.5 * song.beat() + 0.05, 0, 0.2,
                     bass(hz(roots[c] + bassline[step]), 0.38 * song.beat()));
            // Each hit gets its own seed, so no two hats repeat the same noise. Off-beat hits are
            // louder and further right.
            song.add(start + step * 0.5, 0.1, step % 2 ? 0.35 : 0.25, step % 2 ? 0.1 : 0.06,
                     hat(uint64_t(bar * 8 + step + 1)));
        }
        for (double beat : {0.0, 2.0, 2.5}) {
            song.add(start + beat, 0.4, 0, 0.5, kick());
        }
        for (double beat : {1.0, 3.0}) {
            // Backbeat snares on beats 1 and 3, with seeds from 100 up.
            song.add(start + beat, 0.3, -0.1, 0.28, snare(uint64_t(bar * 4 + int(beat) + 100)));
        }
        // A two-hit snare fill closes every fourth bar.
        if (bar % 4 == 3) {
            for (double beat : {3.5, 3.75}) {
                song.add(start + beat, 0.3, 0.1, 0.18,
                         snare(uint64_t(bar * 4 + 200 + int(beat * 4))));
            }
        }
        for (double beat : {0.5, 1.5, 2.5, 3.5}) {
            for (int note : chords[c]) {
                // Off-beat chord plucks an octave up.
                song.add(start + beat, 0.9, 0.2, 0.035, pluck(hz(note + 12)));
            }
        }
    }
    for (int phrase = 0; phrase < 4; ++phrase) {
        for (const Step& step : *melody[phrase]) {
            // Each phrase covers 16 beats, so the four phrases fill all 16 bars. The lead holds
            // for 85 % of the note and has 0.2 s more to release.
            song.add(phrase * 16 + step.beat, step.length * song.beat() + 0.2, -0.15, 0.1,
                     lead(hz(step.note), step.length * song.beat() * 0.85));
        }
    }
    return song.mix();
}

Audio resultMusic() {
    // Mellow: F major 7, E minor 7, D minor 7, C major 7, twice, at 72 beats a minute.
    Song song(72, 8);
    const Chord chords[] = {{53, 57, 60, 64}, {52, 55, 59, 62}, {50, 53, 57, 60}, {48, 52, 55, 59}};
    const int roots[] = {41, 40, 38, 36};
    Random rng(0x2E5A);
    for (int bar = 0; bar < 8; ++bar) {
        const int c = bar % 4;
        const Chord& chord = chords[c];
        const double start = bar * 4.0;
        for (double beat : {0.0, 2.5}) {
            for (size_t k = 0; k < chord.size(); ++k) {
                // Electric-piano chords on beats 0 and 2.5, the first one louder.
                song.add(start + beat, 2.4, -0.3 + 0.2 * double(k), beat == 0 ? 0.07 : 0.05,
                         epiano(hz(chord[k])));
            }
        }
        song.add(start, 2 * song.beat() + 0.1, 0, 0.24, bass(hz(roots[c]), 1.9 * song.beat()));
        song.add(start + 2.5, 1.5 * song.beat() + 0.1, 0, 0.2,
                 bass(hz(roots[c]), 1.4 * song.beat()));
        for (size_t k = 0; k < chord.size(); ++k) {
            // Pads an octave up hold the whole bar, with 1 s more to ring into the next.
            song.add(start, 4 * song.beat() + 1.0, 0.3 - 0.2 * double(k), 0.02,
                     pad(hz(chord[k] + 12), 4 * song.beat()));
        }
        for (double beat : {1.0, 3.0}) {
            // The seeded generator picks a chord note from the second one upward, raised an
            // octave.
            const int note = chord[1 + rng.below(3)] + 12;
            echoedPluck(song, start + beat, note, 0.25, 0.09);
        }
    }
    return song.mix();
}

bool writeMp3(const std::string& path, const Audio& audio, std::string* error) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = audio.channels;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        *error = path + ": " + sf_strerror(nullptr);
        return false;
    }
    // 96 kbit/s, the same for every frame. The level goes first: it picks the bit rate that
    // the constant mode then holds.
    double level = 0.75;
    int mode = SF_BITRATE_MODE_CONSTANT;
    if (sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) != SF_TRUE ||
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode) != SF_TRUE) {
        *error = path + ": the encoder takes no constant bit rate";
        // The file is closed on this failure too, so the handle is not leaked.
        sf_close(file);
        return false;
    }
    // Audio::frames() counts interleaved frames, which is the unit sf_writef_float expects.
    const sf_count_t frames = sf_count_t(audio.frames());
    const sf_count_t written = sf_writef_float(file, audio.samples.data(), frames);
    const int closed = sf_close(file);
    // The result of sf_close is checked as well as the frame count, and either failure gives
    // false.
    if (written != frames || closed != 0) {
        *error = path + ": the sound was not written whole";
        return false;
    }
    return true;
}

}  // namespace assetgen
