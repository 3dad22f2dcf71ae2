/*
 * Wraps one PocketSphinx decoder behind the SpeechDecoder interface and exports the C factory that
 * the recogniser looks up by name. The factory silences the library's logging once per process,
 * builds a configuration from the three model paths, loads the decoder and hands it, with the
 * posterior floor, to PocketSphinxDecoder, which owns it and frees it. Each decode runs a whole
 * stretch as one utterance and keeps the best-path segments whose posterior reaches the floor.
 */
#include "helper/SpeechDecoder.h"

#include <mutex>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>

namespace {

class PocketSphinxDecoder : public SpeechDecoder
{
public:
    // The floor is converted once into the decoder's log scale, so each segment's log posterior
    // can be compared with it directly.
    PocketSphinxDecoder(ps_decoder_t *decoder, double leastPosterior)
        : m_decoder(decoder), m_leastPosterior(logmath_log(ps_get_logmath(decoder), leastPosterior))
    {}
    ~PocketSphinxDecoder() override { ps_free(m_decoder); }

    bool decode(const qint16 *samples, qint64 count, QVector<Token> *tokens) override
    {
        // A new stream forgets the noise level learnt from earlier stretches.
        ps_start_stream(m_decoder);
        if (ps_start_utt(m_decoder) < 0 ||
            ps_process_raw(m_decoder, samples, static_cast<size_t>(count), FALSE, TRUE) < 0 ||
            ps_end_utt(m_decoder) < 0)
            return false;
        for (ps_seg_t *segment = ps_seg_iter(m_decoder); segment; segment = ps_seg_next(segment)) {
            int acoustic = 0;
            int language = 0;
            int backoff = 0;
            // A segment whose posterior equals the floor is kept; only lower ones are dropped.
            if (ps_seg_prob(segment, &acoustic, &language, &backoff) < m_leastPosterior)
                continue;
            Token token;
            token.text = ps_seg_word(segment);
            ps_seg_frames(segment, &token.startFrame, &token.endFrame);
            tokens->append(token);
        }
        return true;
    }

private:
    ps_decoder_t *m_decoder;
    int m_leastPosterior; // in the decoder's log base
};

} // namespace

extern "C" Q_DECL_EXPORT SpeechDecoder *
halcrestCreateSpeechDecoder(const char *acousticModel, const char *languageModel,
                            const char *dictionary, double leastPosterior, QString *error)
{
    // The decoder's own chatter would drown the helper's progress lines.
    static std::once_flag quiet;
    std::call_once(quiet, [] { err_set_logfp(nullptr); });
    // Silence is kept so that frame numbers stay true times within a stretch.
    cmd_ln_t *config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acousticModel, "-lm", languageModel, "-dict",
                    dictionary, "-remove_silence", "no", nullptr);
    if (!config) {
        *error = QStringLiteral("the speech decoder rejected its configuration");
        return nullptr;
    }
    ps_decoder_t *decoder = ps_init(config);
    // Releases this function's hold on the configuration whether or not the model loaded.
    cmd_ln_free_r(config);
    if (!decoder) {
        *error = QStringLiteral("the speech decoder could not load its model");
        return nullptr;
    }
    return new PocketSphinxDecoder(decoder, leastPosterior);
}
