// New passwords: the rules are kept, every character is equally likely, and every random bit comes
// from the system's getrandom.
#include "crypto/PasswordGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// While `scripted` holds numbers, getrandom hands them out, 4 bytes each, and counts the calls.
std::mutex scriptLock;
// This queue and the two variables after it are read and written only under scriptLock, since
// getrandom below replaces the system's function for every thread of the program.
std::deque<std::uint32_t> scripted;
// Kept apart from scripted.empty(), so that a script that has run out, or began empty, makes
// getrandom fail instead of falling through to real random bytes.
bool scripting = false;
int calls = 0;

// Scripts the random numbers for as long as it lives. Two must not overlap: the later one replaces
// the queue and the count, and whichever ends first switches scripting off for both.
class Script
{
  public:
    explicit Script(std::initializer_list<std::uint32_t> numbers)
    {
        std::lock_guard<std::mutex> guard(scriptLock);
        scripted.assign(numbers);
        scripting = true;
        calls = 0;
    }
    ~Script()
    {
        std::lock_guard<std::mutex> guard(scriptLock);
        scripting = false;
        scripted.clear();
    }
    static int Calls()
    {
        std::lock_guard<std::mutex> guard(scriptLock);
        return calls;
    }
};
} // namespace

// The program's getrandom: the system's, unless a test scripts it. The generator calls nothing else.
extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int flags)
{
    {
        // The lock covers this block only, so the real system call below, which may wait, runs
        // without it.
        std::lock_guard<std::mutex> guard(scriptLock);
        if (scripting)
        {
            ++calls;
            // The call is already counted here, so a refused one shows up in Calls() too. A
            // request for any size but 4 bytes fails, which keeps one number to one call.
            if (length != sizeof(std::uint32_t) || scripted.empty())
                return -1;
            std::memcpy(buffer, &scripted.front(), sizeof(std::uint32_t));
            scripted.pop_front();
            return static_cast<ssize_t>(length);
        }
    }
    // Calling getrandom by name here would call this function again without end, so the kernel is
    // asked directly.
    return static_cast<ssize_t>(::syscall(SYS_getrandom, buffer, length, flags));
}

namespace
{
std::string Generated(const PasswordRules& rules)
{
    SecureString password;
    // EXPECT rather than ASSERT, because ASSERT leaves with a plain return, which a function
    // returning a string cannot do.
    EXPECT_TRUE(GeneratePassword(rules, password));
    return std::string(password.begin(), password.end());
}

TEST(PasswordGenerator, KeepsTheLengthAndEveryChosenClassAndNothingElse)
{
    struct Case
    {
        int length;
        bool upper, lower, digits, symbols, avoid;
    };
    const Case cases[] = {{20, true, true, true, true, false},     {8, true, true, true, true, true},
                          {128, true, false, false, false, false}, {8, false, false, true, false, true},
                          {12, false, true, false, true, false},   {33, true, true, true, false, true}};
    for (const Case& c : cases)
    {
        PasswordRules rules;
        rules.length = c.length;
        rules.upper = c.upper;
        rules.lower = c.lower;
        rules.digits = c.digits;
        rules.symbols = c.symbols;
        rules.avoidLookalikes = c.avoid;
        SCOPED_TRACE(testing::Message() << "length " << c.length << " classes " << c.upper << c.lower
                                        << c.digits << c.symbols << " avoid " << c.avoid);
        // The permitted characters come from CharacterClasses itself, so the first check only
        // shows that the generator agrees with that list. The look-alikes are checked below
        // against a literal of their own.
        const std::vector<std::string> classes = CharacterClasses(rules);
        std::string allowed;
        for (const std::string& characters : classes)
            allowed += characters;
        // One password could hold every class by luck. If 8 characters were drawn with equal odds
        // from four classes, a given class would be missing in 0.75^8, about 10 %, of them, which
        // 50 rounds would very probably show.
        for (int round = 0; round < 50; ++round)
        {
            const std::string password = Generated(rules);
            ASSERT_EQ(password.size(), static_cast<std::size_t>(c.length));
            EXPECT_EQ(password.find_first_not_of(allowed), std::string::npos) << password;
            for (const std::string& characters : classes)
                EXPECT_NE(password.find_first_of(characters), std::string::npos) << password;
            if (c.avoid)
            {
                EXPECT_EQ(password.find_first_of("0O1lI|`'\""), std::string::npos) << password;
            }
        }
    }
}

TEST(PasswordGenerator, UnusableRulesGiveNoPassword)
{
    PasswordRules none;
    none.upper = none.lower = none.digits = none.symbols = false;
    PasswordRules tooShort;
    tooShort.length = PasswordRules::MinLength - 1;
    PasswordRules tooLong;
    tooLong.length = PasswordRules::MaxLength + 1;
    for (const PasswordRules& rules : {none, tooShort, tooLong})
    {
        // Filled beforehand, so that finding it empty proves a refused call clears the old
        // password.
        SecureString password("left over");
        EXPECT_FALSE(RulesUsable(rules));
        EXPECT_FALSE(GeneratePassword(rules, password));
        EXPECT_TRUE(password.empty());
    }
}

// Within each class every character comes as often as chance allows: a chi-square test over 100,000
// characters, against the 0.1 % critical value of its degrees of freedom (at most 31 here: 61.1).
TEST(PasswordGenerator, EveryCharacterOfAClassIsEquallyLikely)
{
    PasswordRules rules;
    rules.length = 100;
    const std::vector<std::string> classes = CharacterClasses(rules);
    std::map<char, long> counts;
    long total = 0;
    while (total < 100000)
    {
        for (char c : Generated(rules))
        {
            ++counts[c];
            ++total;
        }
    }
    // 0.1 % critical values of the chi-square distribution for 9, 25 and 31 degrees of freedom.
    const std::map<std::size_t, double> critical = {{10, 27.88}, {26, 52.62}, {32, 61.10}};
    for (const std::string& characters : classes)
    {
        long inClass = 0;
        for (char c : characters)
            inClass += counts[c];
        // The expected count is based on the class's own total, since the classes need not come
        // equally often. Only the evenness inside a class is tested.
        const double expected = static_cast<double>(inClass) / static_cast<double>(characters.size());
        double chiSquare = 0;
        // Walks the class, not the counted characters, so one that was never drawn enters with
        // count 0 and adds the whole expected value.
        for (char c : characters)
        {
            const double difference = static_cast<double>(counts[c]) - expected;
            // With 1000 expected and 1030 counted, this adds 30 * 30 / 1000 = 0.9.
            chiSquare += difference * difference / expected;
        }
        // The degrees of freedom are one less than the class size. ASSERT, because at() below
        // would throw for a size missing from the table.
        ASSERT_TRUE(critical.count(characters.size())) << characters;
        EXPECT_LT(chiSquare, critical.at(characters.size())) << "class " << characters;
    }
}

TEST(PasswordGenerator, EveryCharacterComesFromTheSystemsGetrandom)
{
    PasswordRules rules;
    rules.length = 8;
    rules.lower = rules.digits = rules.symbols = false;
    // Upper case only: 26 characters; each number picks the character at number % 26.
    Script script({0, 1, 2, 25, 26, 27, 51, 52});
    EXPECT_EQ(Generated(rules), "ABCZABZA");
    // One call for each of the 8 characters: nothing else, such as a shuffle, draws numbers when
    // there is a single class.
    EXPECT_EQ(Script::Calls(), 8);
}

TEST(PasswordGenerator, NumbersThatWouldFavourSomeCharactersAreDrawnAgain)
{
    // 2^32 = 165191049 * 26 + 22: the last 22 numbers would make the first 22 letters likelier.
    const std::uint32_t firstRejected = 4294967274u;
    // 99 cannot be a result below 26, so a value left unset would be noticed.
    std::uint32_t value = 99;
    {
        // The lowest and the highest rejected number, then the largest accepted one, 4294967273,
        // which gives 25.
        Script script({firstRejected, 4294967295u, firstRejected - 1});
        ASSERT_TRUE(RandomBelow(26, value));
        EXPECT_EQ(value, (firstRejected - 1) % 26);
        EXPECT_EQ(Script::Calls(), 3);
    }
    {
        Script script({});
        EXPECT_FALSE(RandomBelow(26, value)) << "a generator that fails gives no number";
    }
    // No number lies below 0, so a limit of 0 must be refused.
    EXPECT_FALSE(RandomBelow(0, value));
}
} // namespace
