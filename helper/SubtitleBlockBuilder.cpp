/*
 * Builds subtitle blocks word by word: startBlock opens a block for the first word of each region
 * or after a break, and addRegion otherwise appends the word to the last block. Blocks are
 * numbered from 1 in the order they are opened.
 */
#include "helper/SubtitleBlockBuilder.h"

namespace {

// The recogniser spells every word in lower case; the pronoun "I" and its
// contractions ("i'm", "i'll") read wrongly that way.
QString readableWord(const QString &word)
{
    if (word == QLatin1String("i") || word.startsWith(QLatin1String("i'")))
        return QLatin1Char('I') + word.mid(1);
    return word;
}

} // namespace

void SubtitleBlockBuilder::startBlock(const RecognizedWord &word)
{
    SubtitleBlock block;
    block.number = m_blocks.size() + 1;
    block.startMs = word.startMs;
    block.endMs = word.endMs;
    block.text = readableWord(word.text);
    if (!block.text.isEmpty())
        block.text[0] = block.text.at(0).toUpper();
    m_blocks.append(block);
    m_wordsInBlock = 1;
}

void SubtitleBlockBuilder::addRegion(const RecognizedWordList &words)
{
    bool first = true;
    for (const RecognizedWord &word : words) {
        // An empty word is skipped and never opens a block.
        if (word.text.isEmpty())
            continue;
        // A block that starts at 1000 ms breaks before a word ending at 8100 ms, since 7100
        // exceeds 7000.
        if (first || word.startMs - m_blocks.last().endMs >= PauseMs ||
            word.endMs - m_blocks.last().startMs > LongestBlockMs || m_wordsInBlock >= MostWords) {
            startBlock(word);
            first = false;
            continue;
        }
        SubtitleBlock &block = m_blocks.last();
        block.text += QLatin1Char(' ') + readableWord(word.text);
        block.endMs = word.endMs;
        ++m_wordsInBlock;
    }
}
