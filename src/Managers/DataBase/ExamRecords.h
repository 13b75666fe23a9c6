/*
 * Declares the exam's question list: a QuestionListResponse wraps a paged list of QuestionInfo,
 * and each question carries its own options. The member names are the JSON keys, so their
 * camelCase spelling is part of the format.
 */
#pragma once

#include "Managers/DataBase/JsonField.h"
#include "Managers/DataBase/ReplyRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zove::Managers {

// The safety exam's records use camelCase keys.
struct QuestionOption {
    int32_t id = 0;
    std::optional<std::string> optionLabel;
    std::optional<std::string> optionContent;
    std::optional<std::string> optionContentEn;
    // Marks the option itself, while QuestionInfo::correctAnswer holds the answer as text; nothing
    // here keeps the two in step.
    bool isCorrect = false;
    std::optional<std::string> explanation;
    std::optional<std::string> explanationEn;

    ZOVE_JSON_FIELDS(QuestionOption, id, optionLabel, optionContent, optionContentEn, isCorrect, explanation,
                     explanationEn)
};

struct QuestionInfo {
    int32_t id = 0;
    std::optional<std::string> questionNumber;
    std::optional<std::string> questionContent;
    std::optional<std::string> questionContentEn;
    std::optional<std::string> correctAnswer;
    std::optional<std::string> videoUrl;
    std::optional<std::string> videoUrlEn;
    // Nested records: each option has its own key list, separate from the question's.
    std::optional<std::vector<QuestionOption>> options;

    ZOVE_JSON_FIELDS(QuestionInfo, id, questionNumber, questionContent, questionContentEn, correctAnswer,
                     videoUrl, videoUrlEn, options)
};

using QuestionListData = PagedListData<QuestionInfo>;

} // namespace Zove::Managers

namespace Zove::Managers::ResponseModels {

using QuestionListResponse = DataResponse<QuestionListData>;

} // namespace Zove::Managers::ResponseModels
