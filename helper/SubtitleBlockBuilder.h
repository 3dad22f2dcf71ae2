#pragma once

#include "helper/RecognizedWord.h"
#include "helper/SubtitleBlock.h"

// Groups recognised words into subtitle blocks: a new block begins with each
// stretch of speech, after a pause inside it, or when a block grows too long
// to read comfortably.
class SubtitleBlockBuilder
{
public:
    static const qint64 PauseMs = 350;
    static const qint64 LongestBlockMs = 7000;
    static const int MostWords = 16;

    // Adds the words of one stretch of speech, in time order.
    void addRegion(const RecognizedWordList &words);
    SubtitleBlockList blocks() const { return m_blocks; }

private:
    void startBlock(const RecognizedWord &word);

    SubtitleBlockList m_blocks;
    int m_wordsInBlock = 0;
};
