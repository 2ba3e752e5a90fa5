// The number texts: every reader over any text, and every writer over the double the first
// bytes make (its text read back where a reader takes it).
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/DecimalText.h"
#include "engine/net/Xml.h"
#include "webservice/ScoreLists.h"
#include "world/NumberText.h"
#include "world/TruncMethods.h"

namespace {

// Runs one call and drops a std::exception from it, so a reader that refuses the text does not
// keep the next from running. A crash still ends the run.
template <class F>
void Try(F f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    namespace X = engine::XmlConvert;
    Try([&] { (void)Webservice::ParseDouble(text); });
    Try([&] { (void)Webservice::ParseFloat(text); });
    Try([&] { (void)Webservice::TimedTestSeconds(text); });
    // The second argument follows the input's size and runs from 0 to 16.
    Try([&] { (void)Webservice::FirstCharacters(text, size % 17); });
    Try([&] { (void)TruncMethods::TruncNumToDouble(text); });
    Try([&] { (void)TruncMethods::TruncLargeNum(text); });
    Try([&] { (void)TruncMethods::AddCommas(text); });
    // Passes -1 to 7, so negative and zero arguments are tried too: size 9 gives -1, size 12 gives
    // 2.
    Try([&] { (void)TruncMethods::TruncString(text, int(size % 9) - 1); });
    Try([&] { (void)X::ToDouble(text); });
    Try([&] { (void)X::ToSingle(text); });
    Try([&] { (void)X::ToInt64(text); });
    Try([&] { (void)X::ToInt32(text); });
    Try([&] { (void)X::ToBoolean(text); });

    // Shorter inputs cannot fill a double and reach only the readers above.
    if (size >= sizeof(double)) {
        double v;
        // Copies the raw bits, so NaN, infinities and subnormal values can turn up as well.
        std::memcpy(&v, data, sizeof v);
        float f = float(v);
        // The ninth byte picks 0 to 19 digits, for example 45 gives 5; an input of exactly eight
        // bytes has no such byte and uses 7.
        int digits = size > 8 ? int(data[8] % 20) : 7;
        Try([&] { (void)engine::DecimalText(v, digits, 15); });
        Try([&] { (void)engine::DecimalText(f, digits, 7); });
        // Writer and reader share one Try: when the writer throws, the reader is not reached.
        Try([&] { (void)TruncMethods::TruncNumToDouble(TruncMethods::TruncLargeNum(v)); });
        Try([&] { (void)TruncMethods::TruncWeight(v); });
        Try([&] { (void)TruncMethods::AddCommas(v); });
        Try([&] { (void)TruncMethods::NumToLatitude(f); });
        Try([&] { (void)TruncMethods::NumToLongitude(f); });
        // The same eight bytes again, now as an integer, which may be negative or extreme.
        std::int64_t n;
        std::memcpy(&n, data, sizeof n);
        Try([&] { (void)TruncMethods::TruncTime(n); });
        Try([&] { (void)X::ToDouble(X::ToString(v)); });
        Try([&] { (void)X::ToSingle(X::ToString(f)); });
        Try([&] { (void)Webservice::ParseDouble(NumberText::General(v)); });
    }
    return 0;
}
