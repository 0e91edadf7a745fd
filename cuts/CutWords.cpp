#include "CutWords.h"

namespace d88 {

const char* cutStatusCode(CutStatus status) {
    switch (status) {
        case CutStatus::Whole: return "whole";
        case CutStatus::Short: return "short";
        case CutStatus::NotWritten: return "not_written";
    }
    return "";
}

}  // namespace d88
