/*
 * Overlays a TOML file on settings that already hold their defaults. A key that is absent, or
 * can't be read as the wanted type, leaves its field as it was. A file that can't be parsed and a
 * port out of range are thrown as std::runtime_error naming the file. Fields are set one after
 * another, so a throw over the port comes after database and bind were replaced.
 */
#include "service/ServiceConfig.h"

#include <toml++/toml.h>

#include <stdexcept>

namespace service {

void ApplyServiceToml(ServiceConfig& c, const std::filesystem::path& file) {
    std::error_code ec;
    // No file means the settings stand as they are. The error_code overload keeps a failed look-up
    // from throwing filesystem_error.
    if (!std::filesystem::exists(file, ec)) return;
    toml::table t;
    try {
        t = toml::parse_file(file.string());
    } catch (const toml::parse_error& e) {
        throw std::runtime_error("can't read " + file.string() + ": " +
                                 std::string(e.description()));
    }
    if (auto v = t["database"].value<std::string>()) c.Database = *v;
    if (auto v = t["bind"].value<std::string>()) c.Bind = *v;
    if (auto v = t["port"].value<int64_t>()) {
        // Tested while still 64 bits wide, so 70000 is reported as written instead of being
        // narrowed first; 0 passes and asks for a free port.
        if (*v < 0 || *v > 65535)
            throw std::runtime_error(file.string() + ": port " + std::to_string(*v) +
                                     " is not 0 to 65535");
        c.Port = int(*v);
    }
    if (auto v = t["cert"].value<std::string>()) c.CertFile = *v;
    if (auto v = t["key"].value<std::string>()) c.KeyFile = *v;
    if (auto* arr = t["accepted_versions"].as_array()) {
        // The array replaces the list instead of adding to it, and elements that aren't strings
        // are passed over: ["1.0", 2] leaves one version, [] leaves none.
        c.AcceptedVersions.clear();
        for (auto& e : *arr)
            if (auto s = e.value<std::string>()) c.AcceptedVersions.push_back(*s);
    }
    if (auto v = t["threads"].value<int64_t>()) c.Threads = int(*v);
    auto& h = c.Http;
    // Indexing a missing table gives an empty view, so the nested keys need no test that their
    // table exists.
    if (auto v = t["connections"]["per_address"].value<int64_t>())
        h.PerAddressConnections = int(*v);
    if (auto v = t["connections"]["max"].value<int64_t>()) h.MaxConnections = int(*v);
    if (auto v = t["connections"]["header_seconds"].value<int64_t>()) h.HeaderSeconds = int(*v);
    if (auto v = t["connections"]["idle_seconds"].value<int64_t>()) h.IdleSeconds = int(*v);
    if (auto v = t["mail"]["feedback_address"].value<std::string>()) c.FeedbackAddress = *v;
    if (auto v = t["mail"]["from"].value<std::string>()) c.MailFrom = *v;
    if (auto v = t["mail"]["smtp_url"].value<std::string>()) c.SmtpUrl = *v;
    if (auto v = t["mail"]["smtp_user"].value<std::string>()) c.SmtpUser = *v;
    if (auto v = t["mail"]["smtp_password"].value<std::string>()) c.SmtpPassword = *v;
    if (auto v = t["limits"]["send_mail_per_address"].value<int64_t>()) c.SendMailLimit = int(*v);
    if (auto v = t["limits"]["send_mail_window_seconds"].value<int64_t>())
        c.SendMailWindowSeconds = *v;
    if (auto v = t["limits"]["zorbit_points_per_player"].value<int64_t>())
        c.ZorbitPointLimit = int(*v);
    if (auto v = t["limits"]["zorbit_points_window_seconds"].value<int64_t>())
        c.ZorbitPointWindowSeconds = *v;
    if (auto v = t["limits"]["reset_mail_per_account"].value<int64_t>()) c.ResetMailLimit = int(*v);
    if (auto v = t["limits"]["reset_mail_window_seconds"].value<int64_t>())
        c.ResetMailWindowSeconds = *v;
    if (auto v = t["argon2"]["memory_kib"].value<int64_t>()) c.Argon2.MemoryKiB = std::uint32_t(*v);
    if (auto v = t["argon2"]["iterations"].value<int64_t>())
        c.Argon2.Iterations = std::uint32_t(*v);
    if (auto v = t["argon2"]["parallelism"].value<int64_t>())
        c.Argon2.Parallelism = std::uint32_t(*v);
}

}  // namespace service
