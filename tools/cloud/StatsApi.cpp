/*
 * Takes in kill records and turns them into pages, charts and a ranking. UploadRecords stores
 * times in the fixed form of TimeText::Format, and the readers depend on it: with zero-padded
 * fields, comparing text compares times, and a prefix picks out a month, a day or an hour. The
 * per-device queries check their other parameters first, then pass through OnReadableDevice for
 * the access check and filter CloudData inside _state.With. The leaderboard spans the accounts and
 * takes no device.
 */
#include "cloud/StatsApi.h"

#include "cloud/TimeText.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

namespace ZoveCloud {

namespace {

// Pages count from 1: page 2 with size 30 covers indexes 30 to 59. A page past the end gives an
// empty array, not an error.
template <class T, class F>
nlohmann::json Slice(const std::vector<T>& items, const ApiCall::Paging& p, F toJson) {
    nlohmann::json list = nlohmann::json::array();
    std::size_t from = static_cast<std::size_t>(p.page - 1) * static_cast<std::size_t>(p.size);
    for (std::size_t i = from; i < items.size() && i < from + static_cast<std::size_t>(p.size); ++i) {
        list.push_back(toJson(items[i]));
    }
    return list;
}

// Runs work on the device named by the query's device_sn when the caller may read it.
template <class F> ApiReply OnReadableDevice(CloudState& state, const ApiCall& call, F work) {
    // An unknown device is NotFound, a known one the caller may not use is Forbidden. work gets
    // the normalised address instead of the raw query text, and it runs inside With, so it must
    // not keep d.
    return state.With([&](CloudData& d) {
        std::string mac = NormalisedMac(call.Param("device_sn"));
        const Device* device = d.FindDevice(mac);
        if (!device) {
            return ApiReply::NotFound();
        }
        if (!d.CanUse(*device, call.userId)) {
            return ApiReply::Forbidden();
        }
        return work(d, mac);
    });
}

// Matches deviceSn by exact text, so mac has to be spelled like the bleMac that UploadRecords
// stores. The result is a copy, which can be sorted and cut without touching the state. Records
// with equal times keep their stored order.
std::vector<KillRecord> RecordsOf(const CloudData& d, const std::string& mac) {
    std::vector<KillRecord> found;
    std::copy_if(d.killRecords.begin(), d.killRecords.end(), std::back_inserter(found),
                 [&](const KillRecord& r) { return r.deviceSn == mac; });
    // Newest first: the last kill is the first entry of page 1.
    std::stable_sort(found.begin(), found.end(),
                     [](const KillRecord& a, const KillRecord& b) { return a.recordTime > b.recordTime; });
    return found;
}

// Subtracts the first day of this month from the first day of the next, which covers leap years
// without a table: 2024-03-01 minus 2024-02-01 is 29. December has to step into the next year.
int DaysInMonth(int year, int month) {
    DateTime first{year, month, 1};
    DateTime next = month == 12 ? DateTime{year + 1, 1, 1} : DateTime{year, month + 1, 1};
    return static_cast<int>(TimeText::DayNumber(next) - TimeText::DayNumber(first));
}

} // namespace

void StatsApi::Register(Router& router) {
    router.Add("POST", "/api/v1/stats/device/records", Access::Token,
               Router::Method(this, &StatsApi::UploadRecords));
    router.Add("GET", "/api/v1/stats/device/records", Access::Token,
               Router::Method(this, &StatsApi::Records));
    router.Add("GET", "/api/v1/stats/device/videos", Access::Token, Router::Method(this, &StatsApi::Videos));
    router.Add("GET", "/api/v1/stats/device/heatmap", Access::Token,
               Router::Method(this, &StatsApi::Heatmap));
    router.Add("GET", "/api/v1/stats/device/kill-count", Access::Token,
               Router::Method(this, &StatsApi::KillCount));
    router.Add("GET", "/api/v1/stats/device/leaderboard", Access::Token,
               Router::Method(this, &StatsApi::Leaderboard));
}

ApiReply StatsApi::UploadRecords(const ApiCall& call) {
    auto body = call.Json();
    // Exactly 500 records still pass, and an empty array is accepted and stores nothing.
    if (!body || !body->is_array() || body->size() > MAX_RECORDS_PER_UPLOAD) {
        return ApiReply::BadParam();
    }
    return _state.With([&](CloudData& d) {
        std::vector<KillRecord> accepted;
        for (const auto& item : *body) {
            auto mac = ApiCall::Text(item, "device_sn");
            auto text = ApiCall::Text(item, "record_time");
            auto time = text ? TimeText::Parse(*text) : std::nullopt;
            auto angle = ApiCall::Number(item, "angle");
            auto distance = ApiCall::Number(item, "distance");
            if (!mac || !time || !angle || !distance) {
                return ApiReply::BadParam();
            }
            const Device* device = d.FindDevice(*mac);
            if (!device) {
                return ApiReply::NotFound();
            }
            if (!d.CanUse(*device, call.userId)) {
                return ApiReply::Forbidden();
            }
            // The id stays blank until the whole upload has passed, so a refused one uses up no
            // ids. The device's own bleMac replaces the caller's spelling, and formatting the
            // parsed time turns "2024-05-01T09:30:00" into "2024-05-01 09:30:00", the form the
            // readers rely on.
            accepted.push_back({{}, device->bleMac, TimeText::Format(*time), *angle, *distance});
        }
        // All or nothing, so that a refused upload can be sent again whole.
        for (auto& record : accepted) {
            record.id = d.NewId("K");
            d.killRecords.push_back(std::move(record));
        }
        return ApiReply::Ok();
    });
}

ApiReply StatsApi::Records(const ApiCall& call) {
    auto paging = call.PagingOf("page_size", 30);
    if (!paging) {
        return ApiReply::BadParam();
    }
    return OnReadableDevice(_state, call, [&](CloudData& d, const std::string& mac) {
        auto records = RecordsOf(d, mac);
        // The list holds one page, while total counts the device's full history, so a client can
        // work out the number of pages.
        auto list = Slice(records, *paging, [](const KillRecord& r) {
            return nlohmann::json{
                {"id", r.id}, {"time", r.recordTime}, {"angle", r.angle}, {"distance", r.distance}};
        });
        return ApiReply::Ok({{"total", records.size()}, {"records", list}});
    });
}

ApiReply StatsApi::Videos(const ApiCall& call) {
    auto paging = call.PagingOf("page_size", 30);
    if (!paging) {
        return ApiReply::BadParam();
    }
    return OnReadableDevice(_state, call, [&](CloudData& d, const std::string& mac) {
        std::vector<DeviceVideo> videos;
        std::copy_if(d.videos.begin(), d.videos.end(), std::back_inserter(videos),
                     [&](const DeviceVideo& v) { return v.deviceSn == mac; });
        std::stable_sort(videos.begin(), videos.end(), [](const DeviceVideo& a, const DeviceVideo& b) {
            return a.recordTime > b.recordTime;
        });
        auto list = Slice(videos, *paging, [](const DeviceVideo& v) {
            return nlohmann::json{{"id", v.id},
                                  {"video_url", v.videoUrl},
                                  {"cover_url", v.coverUrl},
                                  {"record_time", v.recordTime}};
        });
        return ApiReply::Ok({{"total", videos.size()}, {"list", list}});
    });
}

ApiReply StatsApi::Heatmap(const ApiCall& call) {
    auto start = TimeText::Parse(call.Param("start_time"));
    auto end = TimeText::Parse(call.Param("end_time"));
    if (!start || !end) {
        return ApiReply::BadParam();
    }
    // Formatting the parsed bounds brings them into the stored form for the text comparison. A
    // bare date becomes midnight at the start of that day.
    std::string from = TimeText::Format(*start);
    std::string to = TimeText::Format(*end);
    return OnReadableDevice(_state, call, [&](CloudData& d, const std::string& mac) {
        // Kills close together count as one point: whole degrees, tenths of a metre.
        std::map<std::pair<long, long>, int> cells;
        for (const auto& r : RecordsOf(d, mac)) {
            if (r.recordTime >= from && r.recordTime <= to) {
                // An angle of 44.6 and a distance of 3.27 give the key {45, 33}, sent back as 45
                // degrees and 3.3 metres. Integer keys are needed because nearly equal doubles
                // would land in separate cells. The map also orders the points by angle, then
                // distance.
                ++cells[{std::lround(r.angle), std::lround(r.distance * 10)}];
            }
        }
        nlohmann::json points = nlohmann::json::array();
        for (const auto& [cell, count] : cells) {
            points.push_back({{"angle", static_cast<double>(cell.first)},
                              {"distance", static_cast<double>(cell.second) / 10.0},
                              {"count", count}});
        }
        return ApiReply::Ok({{"points", points}});
    });
}

ApiReply StatsApi::KillCount(const ApiCall& call) {
    auto date = TimeText::Parse(call.Param("date"));
    std::string type = call.Param("time_type");
    if (!date || (type != "daily" && type != "weekly" && type != "monthly" && type != "annual")) {
        return ApiReply::BadParam();
    }
    // The bars of the period that holds the date: hours of the day, the seven days up to it,
    // the days of its month, the months of its year.
    std::vector<std::string> points;
    std::string prefix;
    // The points are prefixes of stored times, and their length sets the width of a bar: 13
    // characters for an hour, 10 for a day, 7 for a month.
    if (type == "daily") {
        prefix = TimeText::Format(*date).substr(0, 10);
        for (int h = 0; h < 24; ++h) {
            points.push_back(fmt::format("{} {:02}", prefix, h));
        }
    } else if (type == "weekly") {
        // Day numbers let the week cross a month boundary: for 2024-03-03 the points start at
        // 2024-02-26.
        long day = TimeText::DayNumber(*date);
        for (long i = day - 6; i <= day; ++i) {
            points.push_back(TimeText::Format(TimeText::FromDayNumber(i)).substr(0, 10));
        }
    } else if (type == "monthly") {
        for (int dd = 1; dd <= DaysInMonth(date->year, date->month); ++dd) {
            points.push_back(fmt::format("{:04}-{:02}-{:02}", date->year, date->month, dd));
        }
    } else {
        for (int m = 1; m <= 12; ++m) {
            points.push_back(fmt::format("{:04}-{:02}", date->year, m));
        }
    }
    return OnReadableDevice(_state, call, [&](CloudData& d, const std::string& mac) {
        std::vector<int> counts(points.size(), 0);
        for (const auto& r : RecordsOf(d, mac)) {
            for (std::size_t i = 0; i < points.size(); ++i) {
                // For daily, "2024-05-01 14:32:05" starts with the point "2024-05-01 14" and adds
                // to index 14. The points of one request differ and have equal length, so a record
                // falls into one bar at most. Kills outside the period fall into none and are
                // missing from total_count too.
                if (r.recordTime.compare(0, points[i].size(), points[i]) == 0) {
                    ++counts[i];
                }
            }
        }
        nlohmann::json stats = nlohmann::json::array();
        int total = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            stats.push_back({{"time_point", points[i]}, {"count", counts[i]}});
            total += counts[i];
        }
        return ApiReply::Ok({{"total_count", total}, {"stats", stats}});
    });
}

// Ranks accounts by the kills of the devices they own at the time of the call, so the records
// follow a device to its new owner. Records of a device that is no longer found count for nobody.
ApiReply StatsApi::Leaderboard(const ApiCall& call) {
    std::string type = call.Param("time_type");
    if (type != "daily" && type != "weekly" && type != "monthly" && type != "cumulative") {
        return ApiReply::BadParam();
    }
    DateTime now = TimeText::NowValue();
    std::string today = TimeText::Format(now).substr(0, 10);
    // Six days back plus today makes seven: on 2024-03-03 the week starts at 2024-02-26.
    std::string weekStart =
        TimeText::Format(TimeText::FromDayNumber(TimeText::DayNumber(now) - 6)).substr(0, 10);
    std::string month = today.substr(0, 7);
    // type was checked above, so reaching the final true means cumulative. The weekly test has an
    // upper bound as well, which leaves out times dated after today.
    auto inPeriod = [&](const std::string& time) {
        if (type == "daily") {
            return time.compare(0, 10, today) == 0;
        }
        if (type == "weekly") {
            return time.substr(0, 10) >= weekStart && time.substr(0, 10) <= today;
        }
        if (type == "monthly") {
            return time.compare(0, 7, month) == 0;
        }
        return true;
    };
    return _state.With([&](CloudData& d) {
        struct Entry {
            // Points into d.accounts, so entries must not outlive this callback or a change to
            // that list.
            const Account* account;
            int kills;
        };
        std::vector<Entry> entries;
        for (const auto& account : d.accounts) {
            int kills = 0;
            for (const auto& r : d.killRecords) {
                const Device* device = d.FindDevice(r.deviceSn);
                if (device && device->ownerId == account.id && inPeriod(r.recordTime)) {
                    ++kills;
                }
            }
            entries.push_back({&account, kills});
        }
        // Accounts without kills are ranked too. Ties keep the stored account order and still get
        // separate ranks: 5, 5 and 3 kills become ranks 1, 2 and 3.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.kills > b.kills; });
        auto rank = [](const Entry& e, int position) {
            return nlohmann::json{{"rank", position},
                                  {"nickname", e.account->username},
                                  {"avatar", e.account->avatar},
                                  {"kill_count", e.kills},
                                  {"country_code", e.account->countryCode}};
        };
        constexpr std::size_t TOP = 50;
        nlohmann::json top = nlohmann::json::array();
        nlohmann::json mine = nullptr;
        // Runs on past the top 50 because the caller's own entry may lie further down. my_rank
        // stays null when no account has the caller's id.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i < TOP) {
                top.push_back(rank(entries[i], static_cast<int>(i) + 1));
            }
            if (entries[i].account->id == call.userId) {
                mine = rank(entries[i], static_cast<int>(i) + 1);
            }
        }
        return ApiReply::Ok({{"top_list", top}, {"my_rank", mine}});
    });
}

} // namespace ZoveCloud
