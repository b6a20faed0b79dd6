/*
 * Pins the numbers, rounding and text form of cost estimates, and the storage of prices entered
 * for single models. An estimate counts 500 input tokens a chapter plus chapters times tokens of
 * output, and prices both per million. The unrounded amounts are added and converted first;
 * dollars are then rounded to four decimals and rupiah to a whole number. Estimates price an
 * unknown model like gpt-4o-mini, whereas the price lookup reports no price for it. Entered prices
 * pass through Settings into a JSON file, so that test works in a temporary directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "config/settings.h"
#include "modules/checks/cost_estimator.h"
#include "modules/checks/model_prices.h"
#include "modules/checks/validator.h"
#include "support/memory_credential_store.h"
#include "support/temp_workdir.h"

namespace {

struct CostCase {
    int chapters;
    int tokens;
    const char* model;
    // The name the result must carry. It differs from model where the fallback price was used, so
    // a reader of the estimate can see which price applied.
    const char* priced;
    qint64 input_tokens, output_tokens, total_tokens;
    // Dollar amounts after rounding, so they need not add up: in the second case 0.0013 + 0.0037
    // is 0.005, but in the third-decimal sense each is rounded by itself, from its own unrounded
    // amount.
    double input_usd, output_usd, total_usd, idr;
    const char* texts[4];  // dollar texts of the three amounts and the rupiah as a whole number
};

TEST(CostEstimate, WorkedExamples) {
    // First case traced: 10 chapters give 10 * 500 = 5000 input and 10 * 2000 = 20000 output
    // tokens. At 0.15 and 0.60 dollars a million that is 0.00075 and 0.012, together 0.01275,
    // shown as 0.0128. At 15700 rupiah a dollar it makes 200.175, so 200; starting from the
    // rounded 0.0128 would give 201.
    const CostCase cases[] = {
        // 0.00075 sits just above the tie; rupiah from the unrounded 200.175, not 0.0128 * 15700.
        {10,
         2000,
         "gpt-4o-mini",
         "gpt-4o-mini",
         5000,
         20000,
         25000,
         0.0008,
         0.012,
         0.0128,
         200,
         {"0.0008", "0.012", "0.0128", "200"}},
        // 0.00375 sits just below the tie: 0.0037; 78.5 is an exact tie and goes to the even 78.
        {5,
         500,
         "gpt-3.5-turbo",
         "gpt-3.5-turbo",
         2500,
         2500,
         5000,
         0.0013,
         0.0037,
         0.005,
         78,
         {"0.0013", "0.0037", "0.005", "78"}},
        // 9812.5 is an exact tie: 9812.
        {20,
         3000,
         "gpt-4o",
         "gpt-4o",
         10000,
         60000,
         70000,
         0.025,
         0.6,
         0.625,
         9812,
         {"0.025", "0.6", "0.625", "9812"}},
        // 3.5999999999999996 and 58874.99999999999 round up.
        {30,
         4000,
         "gpt-4-turbo",
         "gpt-4-turbo",
         15000,
         120000,
         135000,
         0.15,
         3.6,
         3.75,
         58875,
         {"0.15", "3.6", "3.75", "58875"}},
        // Unknown names, including a case variant, are priced as gpt-4o-mini and named so.
        {10,
         2000,
         "GPT-4o",
         "gpt-4o-mini",
         5000,
         20000,
         25000,
         0.0008,
         0.012,
         0.0128,
         200,
         {"0.0008", "0.012", "0.0128", "200"}},
        {10,
         2000,
         "claude",
         "gpt-4o-mini",
         5000,
         20000,
         25000,
         0.0008,
         0.012,
         0.0128,
         200,
         {"0.0008", "0.012", "0.0128", "200"}},
        {0, 2000, "gpt-4o", "gpt-4o", 0, 0, 0, 0.0, 0.0, 0.0, 0, {"0.0", "0.0", "0.0", "0"}},
    };
    for (const CostCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chapters << " x " << c.tokens << " " << c.model);
        const Json e = Validator::estimate_cost(c.chapters, c.tokens, QString::fromUtf8(c.model));
        // Members in this order, with these types.
        std::vector<std::string> keys;
        // The order shows that Json keeps members as they were inserted; an object with sorted
        // keys would begin with input_cost_usd.
        for (const auto& [key, value] : e.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"model", "num_chapters", "total_input_tokens",
                                                  "total_output_tokens", "total_tokens",
                                                  "input_cost_usd", "output_cost_usd",
                                                  "total_cost_usd", "total_cost_idr"}));
        EXPECT_EQ(e["model"], c.priced);
        EXPECT_EQ(e["num_chapters"], c.chapters);
        EXPECT_TRUE(e["total_tokens"].is_number_integer());
        EXPECT_EQ(e["total_input_tokens"].get<qint64>(), c.input_tokens);
        EXPECT_EQ(e["total_output_tokens"].get<qint64>(), c.output_tokens);
        EXPECT_EQ(e["total_tokens"].get<qint64>(), c.total_tokens);
        // Rupiah is a whole amount but stored as a floating-point number, unlike the token counts,
        // so code that reads it must not expect an integer.
        EXPECT_TRUE(e["total_cost_idr"].is_number_float());
        // Exactly the double the decimal literal reads as.
        EXPECT_EQ(e["input_cost_usd"].get<double>(), c.input_usd);
        EXPECT_EQ(e["output_cost_usd"].get<double>(), c.output_usd);
        EXPECT_EQ(e["total_cost_usd"].get<double>(), c.total_usd);
        EXPECT_EQ(e["total_cost_idr"].get<double>(), c.idr);
        EXPECT_EQ(cost::dollar_text(e["input_cost_usd"].get<double>()), c.texts[0]);
        EXPECT_EQ(cost::dollar_text(e["output_cost_usd"].get<double>()), c.texts[1]);
        EXPECT_EQ(cost::dollar_text(e["total_cost_usd"].get<double>()), c.texts[2]);
        // Format 'f' with no decimals prints the double as a plain whole number, without a ".0" or
        // an exponent.
        EXPECT_EQ(QString::number(e["total_cost_idr"].get<double>(), 'f', 0), c.texts[3]);
    }
}

TEST(CostEstimate, DefaultsAreTwoThousandTokensAndGpt4oMini) {
    EXPECT_EQ(Validator::estimate_cost(10), Validator::estimate_cost(10, 2000, "gpt-4o-mini"));
    EXPECT_EQ(Validator::estimate_cost(10)["model"], "gpt-4o-mini");
}

TEST(CostEstimate, NegativeAndHugeInputsAreNotValidatedButDoNotOverflow) {
    // Traced: -2 * 500 = -1000 input and -2 * 1000 = -2000 output tokens, so -3000. At 2.5 and 10
    // dollars a million that is -0.0025 - 0.02 = -0.0225.
    const Json negative = Validator::estimate_cost(-2, 1000, "gpt-4o");
    EXPECT_EQ(negative["total_tokens"].get<qint64>(), -3000);
    EXPECT_EQ(negative["total_cost_usd"].get<double>(), -0.0225);

    // The product is 4e18: far beyond a 32-bit int, yet below the qint64 limit of about 9.22e18.
    // The multiplication must therefore be done in 64 bits, not widened afterwards.
    const Json huge = Validator::estimate_cost(2'000'000'000, 2'000'000'000, "gpt-4o");
    EXPECT_EQ(huge["total_output_tokens"].get<qint64>(), 4'000'000'000'000'000'000LL);
    EXPECT_GT(huge["total_cost_idr"].get<double>(), 0.0);
}

// The same arithmetic at a price the caller gives: the first worked example at gpt-4o-mini's price
// gives its numbers under the name asked for, and the table's own entry point is unchanged.
TEST(CostEstimate, AtAGivenPriceTheModelKeepsItsName) {
    Json at_price = Validator::estimate_cost_at_price(10, 2000, "nova-chat-1", {0.15, 0.60});
    EXPECT_EQ(at_price["model"], "nova-chat-1");
    // With the name made equal, one comparison covers the remaining members, so nothing but the
    // name may depend on which entry point was used.
    at_price["model"] = "gpt-4o-mini";
    EXPECT_EQ(at_price, Validator::estimate_cost(10, 2000, "gpt-4o-mini"));
    EXPECT_EQ(Validator::estimate_cost(10, 2000, "nova-chat-1")["model"], "gpt-4o-mini");

    // Prices are given as input, then output: 5000 * 0.2 and 20000 * 0.8 per million are 0.001 and
    // 0.016. Their sum, 0.017, times 15700 is 266.9, which rounds to 267.
    const Json local = Validator::estimate_cost_at_price(10, 2000, "nova-chat-1", {0.2, 0.8});
    EXPECT_EQ(local["input_cost_usd"].get<double>(), 0.001);
    EXPECT_EQ(local["output_cost_usd"].get<double>(), 0.016);
    EXPECT_EQ(local["total_cost_usd"].get<double>(), 0.017);
    EXPECT_EQ(local["total_cost_idr"].get<double>(), 267);
}

// Entered prices live in the settings file's `model_prices`, only once there is one; a
// hand-edited entry of another shape is no price.
TEST(ModelPrices, StoredReadBackAndBadEntriesIgnored) {
    // Declared before the Settings object, so it is destroyed after it, and the relative path
    // config/settings.json stays inside the temporary directory for the whole test.
    TempWorkdir dir;
    MemoryCredentialStore credentials;
    Settings settings(credentials);
    EXPECT_FALSE(read_all(QStringLiteral("config/settings.json")).contains("model_prices"));
    EXPECT_FALSE(model_prices::price_for(settings, "nova-chat-1"));
    EXPECT_EQ(model_prices::price_for(settings, "gpt-4o")->output, 10.0);  // the table's

    ASSERT_TRUE(model_prices::store(settings, "nova-chat-1", {0.2, 0.8}));
    ASSERT_TRUE(model_prices::store(settings, "reasoner-x", {1.25, 10}));
    ASSERT_TRUE(model_prices::store(settings, "nova-chat-1", {0.25, 0.8}));  // keeps its place
    // A refused price returns false and leaves no trace: the file text checked below has no "bad"
    // entry.
    EXPECT_FALSE(model_prices::store(settings, "bad", {-1, 1}));
    EXPECT_FALSE(model_prices::store(settings, "bad", {1, model_prices::max_price * 2}));
    const QByteArray file = read_all(QStringLiteral("config/settings.json"));
    EXPECT_TRUE(
        file.endsWith("    \"auto_save\": true,\n"
                      "    \"model_prices\": {\n"
                      "        \"nova-chat-1\": {\n"
                      "            \"input\": 0.25,\n"
                      "            \"output\": 0.8\n"
                      "        },\n"
                      "        \"reasoner-x\": {\n"
                      "            \"input\": 1.25,\n"
                      "            \"output\": 10.0\n"
                      "        }\n"
                      "    }\n"
                      "}"))
        << file.toStdString();
    // Read through a newly built Settings, so the price has to come from the file and not from the
    // memory of the object that stored it.
    const auto price = model_prices::entered(Settings(credentials), "nova-chat-1");
    ASSERT_TRUE(price);
    EXPECT_EQ(price->input, 0.25);
    EXPECT_EQ(price->output, 0.8);
    EXPECT_FALSE(model_prices::entered(settings, "Nova-Chat-1"));  // names are case-sensitive

    const Json bad_entries = {{"string", "0.2"},
                              {"no output", {{"input", 0.2}}},
                              {"text amount", {{"input", "0.2"}, {"output", 0.8}}},
                              {"negative", {{"input", -0.2}, {"output", 0.8}}},
                              {"huge", {{"input", 1e300}, {"output", 0.8}}}};
    // Goes through set() and not store(), because store() refuses such amounts; this is how a
    // hand-edited file is imitated.
    settings.set("model_prices", bad_entries);
    for (const auto& [name, entry] : bad_entries.items())
        EXPECT_FALSE(model_prices::entered(settings, QString::fromStdString(name))) << name;
    settings.set("model_prices", "not an object");
    EXPECT_FALSE(model_prices::entered(settings, "nova-chat-1"));
    // Storing must also work when the member holds something other than an object: the text is
    // replaced by an object with the new price.
    ASSERT_TRUE(model_prices::store(settings, "nova-chat-1", {0.2, 0.8}));
    EXPECT_EQ(model_prices::entered(settings, "nova-chat-1")->input, 0.2);
}

TEST(CostRounding, RoundsTheStoredBinaryValueNotAScaledProduct) {
    struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {0.00375, 4, 0.0037},  // held below the tie; 0.00375 * 10000 is exactly 37.5
        {0.00125, 4, 0.0013},  // held above the tie
        {78.5, 0, 78},         // exact ties go to the even digit
        {79.5, 0, 80},          {9812.5, 0, 9812}, {-2.5, 0, -2},
        {1.0000499999, 4, 1.0}, {1e300, 4, 1e300},
    };
    // The last row asks for four decimals of 1e300. A double that large has no fractional part, so
    // it must come back unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(cost::round_to(c.value, c.decimals), c.expected) << c.value;
    }
}

TEST(CostRounding, DollarTextIsShortestFixedNotation) {
    EXPECT_EQ(cost::dollar_text(0.0008), "0.0008");
    EXPECT_EQ(cost::dollar_text(0.2), "0.2");
    EXPECT_EQ(cost::dollar_text(0.0), "0.0");
    EXPECT_EQ(cost::dollar_text(12.0), "12.0");
    // Never in exponent form, however small or large.
    EXPECT_EQ(cost::dollar_text(0.00001), "0.00001");
    EXPECT_EQ(cost::dollar_text(1e17), "100000000000000000.0");
    // The text has as many digits as it takes to read the same double back, and no rounding is
    // done here. Amounts look short because estimate_cost has rounded them first.
    EXPECT_EQ(cost::dollar_text(3.5999999999999996), "3.5999999999999996");
}

}  // namespace
