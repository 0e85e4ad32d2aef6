// HTTP date formatting and parsing without the C library's locale-dependent functions.
#include "http/date.hpp"

#include <array>
#include <chrono>
#include <ctime>
#include <tuple>

#include "sys/ascii.hpp"

namespace velandrix::http {

namespace {

// Converts between seconds since the epoch and the text of HTTP dates. Writing splits the count
// into calendar fields and appends them in a fixed order, with the last text kept per thread.
// Parsing tries three readers in turn, each running a fresh cursor over the text and giving fields
// only if all of it matched. Calendar ranges are checked last, when fields become seconds, so a
// reader may hand over 31 February. A weekday must be a known name but is not compared with the
// date.
constexpr std::array<std::string_view, 7> shortDays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> longDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace chrono = std::chrono;

struct CivilTime {
    int year;
    unsigned month;  // 1..12
    unsigned day;    // 1..31
    int hour, minute, second;
    unsigned weekday;  // 0 for Sunday; set only when the time is written
};

CivilTime civilFromSeconds(Seconds t) {
    const chrono::sys_seconds time{chrono::seconds(t)};
    // Floors to the day instead of truncating, so times before 1970 work: -1 falls in day -1 with
    // 86399 seconds left over, which gives 23:59:59 on 31 December 1969.
    const auto days = chrono::floor<chrono::days>(time);
    const chrono::year_month_day date(days);
    const chrono::hh_mm_ss clock(time - days);
    return {static_cast<int>(date.year()),
            static_cast<unsigned>(date.month()),
            static_cast<unsigned>(date.day()),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count()),
            chrono::weekday(days).c_encoding()};
}

// A cursor over the text that reads fixed pieces and fails for good on the first mismatch.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // The position moves only past text that matched, so it never exceeds the text's length, where
    // substr would throw. Near the end substr gives a shorter piece, which compares unequal.
    bool literal(std::string_view s) {
        if (!ok_ || text_.substr(pos_, s.size()) != s) return ok_ = false;
        pos_ += s.size();
        return true;
    }
    // Needs exactly `count` digits, with no sign or space. A failure returns 0, which callers may
    // store because finished() then rejects the whole text.
    int digits(std::size_t count) {
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!ok_ || pos_ >= text_.size() || !isAsciiDigit(text_[pos_])) {
                ok_ = false;
                return 0;
            }
            value = value * 10 + (text_[pos_++] - '0');
        }
        return value;
    }
    // A day of the month in asctime's form: a space and one digit, or two digits.
    int paddedDay() {
        // In "Nov  6" the caller has already consumed the first space, so a space seen here is
        // padding.
        if (ok_ && pos_ < text_.size() && text_[pos_] == ' ') {
            ++pos_;
            return digits(1);
        }
        return digits(2);
    }
    // Gives the index of the first name that stands at the cursor, compared case-sensitively.
    // Taking the first is enough because no name in these tables begins another in the same table.
    template <std::size_t N>
    int oneOf(const std::array<std::string_view, N>& names) {
        for (std::size_t i = 0; i < N; ++i) {
            if (ok_ && text_.substr(pos_, names[i].size()) == names[i]) {
                pos_ += names[i].size();
                return static_cast<int>(i);
            }
        }
        ok_ = false;
        return 0;
    }
    bool finished() const { return ok_ && pos_ == text_.size(); }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

void readClock(Reader& r, CivilTime& t) {
    t.hour = r.digits(2);
    r.literal(":");
    t.minute = r.digits(2);
    r.literal(":");
    t.second = r.digits(2);
}

// The date of the first two forms, "06 Nov 1994" or "06-Nov-94"; returns the
// year as written.
int readDayMonthYear(Reader& r, CivilTime& t, std::string_view separator, std::size_t yearDigits) {
    t.day = r.digits(2);
    r.literal(separator);
    t.month = r.oneOf(months) + 1;
    r.literal(separator);
    return r.digits(yearDigits);
}

std::optional<CivilTime> readImfFixdate(std::string_view text) {
    Reader r(text);
    CivilTime t{};
    r.oneOf(shortDays);
    r.literal(", ");
    t.year = readDayMonthYear(r, t, " ", 4);
    r.literal(" ");
    readClock(r, t);
    r.literal(" GMT");
    return r.finished() ? std::optional(t) : std::nullopt;
}

// Leaves out the weekday, which parsing does not set.
bool later(const CivilTime& a, const CivilTime& b) {
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) >
           std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

// The year of the current century, or of the one before when that would put the
// date more than 50 years after now (RFC 9110, 5.6.7).
void placeTwoDigitYear(CivilTime& t, int yy, Seconds now) {
    CivilTime horizon = civilFromSeconds(now);
    // With `now` in 2024, 94 first becomes 2094, which is past the horizon in 2074, and so ends as
    // 1994; 70 becomes 2070 and stays. For 74 the month, day and clock decide.
    t.year = horizon.year - horizon.year % 100 + yy;
    horizon.year += 50;
    if (later(t, horizon)) t.year -= 100;
}

std::optional<CivilTime> readRfc850(std::string_view text, Seconds now) {
    Reader r(text);
    CivilTime t{};
    r.oneOf(longDays);
    r.literal(", ");
    const int yy = readDayMonthYear(r, t, "-", 2);
    r.literal(" ");
    readClock(r, t);
    r.literal(" GMT");
    // Placing the year compares the whole date, so it waits until every field has been read.
    if (!r.finished()) return std::nullopt;
    placeTwoDigitYear(t, yy, now);
    return t;
}

std::optional<CivilTime> readAsctime(std::string_view text) {
    Reader r(text);
    CivilTime t{};
    r.oneOf(shortDays);
    r.literal(" ");
    t.month = r.oneOf(months) + 1;
    r.literal(" ");
    t.day = r.paddedDay();
    r.literal(" ");
    readClock(r, t);
    r.literal(" ");
    t.year = r.digits(4);
    return r.finished() ? std::optional(t) : std::nullopt;
}

std::optional<Seconds> toSeconds(const CivilTime& t) {
    const chrono::year_month_day date{chrono::year(t.year), chrono::month(t.month),
                                      chrono::day(t.day)};
    // ok() checks the day against its month, leap years included. Hour 24 and a leap second
    // written as 60 are refused.
    if (!date.ok() || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    const auto time = chrono::sys_days(date) + chrono::hours(t.hour) + chrono::minutes(t.minute) +
                      chrono::seconds(t.second);
    return time.time_since_epoch().count();
}

// Takes 0 to 99; from 100 on the first character would no longer be a digit.
void appendTwoDigits(std::string& out, int v) {
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

std::string formatHttpDate(Seconds time) {
    const CivilTime t = civilFromSeconds(time);
    std::string out;
    out.reserve(29);
    out += shortDays[t.weekday];
    out += ", ";
    appendTwoDigits(out, t.day);
    out += ' ';
    out += months[t.month - 1];
    out += ' ';
    appendTwoDigits(out, t.year / 100 % 100);
    appendTwoDigits(out, t.year % 100);
    out += ' ';
    appendTwoDigits(out, t.hour);
    out += ':';
    appendTwoDigits(out, t.minute);
    out += ':';
    appendTwoDigits(out, t.second);
    out += " GMT";
    return out;
}

namespace {

// The text of the time formatted last; valid until the next call.
class RememberedDate {
  public:
    std::string_view of(Seconds time) {
        // The emptiness test covers the first call: time_ starts at 0, which is also a time that
        // may be asked for.
        if (time != time_ || text_.empty()) {
            time_ = time;
            text_ = formatHttpDate(time);
        }
        return text_;
    }

  private:
    Seconds time_ = 0;
    std::string text_;
};

}  // namespace

std::string_view httpDateNow() {
    // This cache is separate from the one in httpDateOf, so a call to either function leaves the
    // other's text and view alone.
    thread_local RememberedDate now;
    return now.of(std::time(nullptr));
}

std::string_view httpDateOf(Seconds time) {
    thread_local RememberedDate last;
    return last.of(time);
}

std::optional<Seconds> parseHttpDate(std::string_view text, Seconds now) {
    // The first form that matches decides: if its values are out of range the result is nothing,
    // and the later forms are not tried.
    if (auto t = readImfFixdate(text)) return toSeconds(*t);
    if (auto t = readRfc850(text, now)) return toSeconds(*t);
    if (auto t = readAsctime(text)) return toSeconds(*t);
    return std::nullopt;
}

}  // namespace velandrix::http
