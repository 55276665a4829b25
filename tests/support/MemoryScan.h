#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Searches this process's own memory (/proc/self/maps and /proc/self/mem) for secrets, without
// holding them in the clear itself: each secret is kept masked and unmasked byte by byte while
// comparing. A secret is searched in the forms the program holds text in: UTF-8, and the toolkit's
// wide characters (UTF-32, little-endian).
class MemoryScan
{
  public:
    struct Finding
    {
        std::string m_label;   // names the secret, never shows it
        std::string m_form;    // "UTF-8" or "UTF-32"
        std::string m_mapping; // the mapping's line in /proc/self/maps
    };

    // Adds `utf8` under `label`, and its tail without the first four characters (all that stays of a
    // copy freed without wiping). Secrets shorter than `minimum` bytes are left out: they would match
    // unrelated bytes by chance.
    void Add(std::string_view utf8, const std::string& label, std::size_t minimum = 8);
    std::size_t Size() const { return m_secrets.size(); }

    // Every readable mapping searched for every secret, apart from the read-only mappings of files;
    // one finding per secret, form and mapping.
    std::vector<Finding> Scan() const;

  private:
    void AddForms(std::string_view utf8, const std::string& label);

    struct Secret
    {
        std::vector<unsigned char> m_masked;
        std::string m_label;
        std::string m_form;
    };
    std::vector<Secret> m_secrets;
};
