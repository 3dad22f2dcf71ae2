#include "helper/SubtitleBlockBuilder.h"

void SubtitleBlockBuilder::startBlock(const RecognizedWord &word)
{
    SubtitleBlock block;
    block.number = m_blocks.size() + 1;
    block.startMs = word.startMs;
    block.endMs = word.endMs;
    block.text = word.text;
    if (!block.text.isEmpty())
        block.text[0] = block.text.at(0).toUpper();
    m_blocks.append(block);
    m_wordsInBlock = 1;
}

void SubtitleBlockBuilder::addRegion(const RecognizedWordList &words)
{
    bool first = true;
    for (const RecognizedWord &word : words) {
        if (word.text.isEmpty())
            continue;
        if (first || word.startMs - m_blocks.last().endMs >= PauseMs ||
            word.endMs - m_blocks.last().startMs > LongestBlockMs || m_wordsInBlock >= MostWords) {
            startBlock(word);
            first = false;
            continue;
        }
        SubtitleBlock &block = m_blocks.last();
        block.text += QLatin1Char(' ') + word.text;
        block.endMs = word.endMs;
        ++m_wordsInBlock;
    }
}
