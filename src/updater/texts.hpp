/*
 * Holds the French wording of the self-update as constants, with small functions for the sentences
 * that carry values. Constants that end in a space are openings to which the caller appends a
 * detail, so that space matters. The wording is also used as data in one place, where the updater
 * recognises a refused address by its text.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Every text the self-update answers with or logs. None carries a key, a signature or an address
// with its query.
namespace vantrel_orvane_lib::updater::texts {

// The HTTP status follows, as in "a répondu 500".
inline constexpr std::string_view kManifestStatus = "Le serveur de mises à jour a répondu ";
// The figure restates `kMaxManifestBytes` (1 << 20 bytes) by hand, so the two must change
// together.
inline constexpr std::string_view kManifestTooLarge = "Manifeste de mise à jour trop volumineux (1 Mio au plus)";
inline constexpr std::string_view kManifestUnreadable = "Manifeste de mise à jour illisible : ";
// From here to `kNoSignature` the texts are endings for `kManifestUnreadable`, which is why they
// are not full sentences.
inline constexpr std::string_view kTooDeep = "imbrication trop profonde";
inline constexpr std::string_view kNotAnObject = "ce n’est pas un objet JSON";
inline constexpr std::string_view kBadVersion = "`version` n’est pas une version sémantique";
// The platform is spelled out here and in the next two texts; a change of `kPlatformKey` has to be
// carried over to them.
inline constexpr std::string_view kNoPlatform = "aucune entrée pour linux-x86_64";
inline constexpr std::string_view kNoUrl = "`url` manquant pour linux-x86_64";
inline constexpr std::string_view kNoSignature = "`signature` manquante pour linux-x86_64";
// `Updater` compares error texts with this one to pass a refusal on without the download opening,
// so code that refuses an address must return it unaltered.
inline constexpr std::string_view kAddressRefused = "Adresse de mise à jour refusée : HTTPS exigé";

inline constexpr std::string_view kBadPublicKey = "Clé publique de mise à jour illisible";
inline constexpr std::string_view kSignatureUnreadable = "Signature de la mise à jour illisible";
inline constexpr std::string_view kOtherKey = "Mise à jour signée par une autre clé";
// Returned when the signature over the archive fails; the next text is for an archive that passed
// but whose global signature did not.
inline constexpr std::string_view kSignatureMismatch = "Signature de la mise à jour invalide : archive altérée";
inline constexpr std::string_view kTrustedCommentMismatch =
    "Signature de la mise à jour invalide : commentaire de confiance altéré";
inline constexpr std::string_view kArchiveUnreadable = "Archive de mise à jour illisible";
// Covers a trusted comment with no version field, an empty one or several.
inline constexpr std::string_view kVersionNotSigned =
    "Mise à jour refusée : la signature de l’archive ne nomme pas sa version";

// The refused entry's name goes between this and `kEntryRefusedEnd`.
inline constexpr std::string_view kEntryRefused = "Archive de mise à jour refusée : entrée interdite « ";
inline constexpr std::string_view kEntryRefusedEnd = " »";
inline constexpr std::string_view kProgramMissing = "Archive de mise à jour refusée : bin/vantrel-orvane absent";

inline constexpr std::string_view kNotInstalled =
    "Mise à jour impossible : Vantrel Orvane ne tourne pas depuis une installation "
    "(dossier versions/ et lien current introuvables)";
inline constexpr std::string_view kWriteFailed = "Installation de la mise à jour impossible : ";
inline constexpr std::string_view kDownloadFailed = "Téléchargement de la mise à jour impossible : ";
inline constexpr std::string_view kCancelled = "Mise à jour interrompue";
// The answer when the path given to `install` is not a regular file directly in staging.
inline constexpr std::string_view kNoSuchDownload = "Téléchargement de la mise à jour introuvable";

// Log lines.
inline constexpr std::string_view kInstalled = "Mise à jour installée";
// The log message stays constant; the actual reason goes in the `cause` field.
inline constexpr std::string_view kRefused = "Mise à jour refusée";
inline constexpr std::string_view kTestModeIgnored = "ORVANE_UPDATER_TEST ignoré sans --automation";
inline constexpr std::string_view kTestModeUnreadable =
    "ORVANE_UPDATER_TEST illisible : {\"endpoint\": adresse, \"pubkey\": clé} attendu";

// The views are copied into strings because `std::string` has no `+` taking a `string_view`.
inline std::string entry_refused(std::string_view entry) {
  return std::string(kEntryRefused) + std::string(entry) + std::string(kEntryRefusedEnd);
}

// Takes MiB, the unit of the setting, not bytes: 200 gives "(200 Mio au plus)".
inline std::string archive_too_large(std::uint32_t max_mib) {
  return "Archive de mise à jour trop volumineuse (" + std::to_string(max_mib) + " Mio au plus)";
}

// Both parameters have the same type, so swapped arguments would compile and reverse the meaning:
// the signed version comes first.
inline std::string version_mismatch(std::string_view signed_as, std::string_view announced) {
  return "Mise à jour refusée : archive signée pour la version " + std::string(signed_as) + ", annoncée comme " +
         std::string(announced);
}

// Also used when the running version cannot be parsed, so `running` may be any text.
inline std::string not_newer(std::string_view version, std::string_view running) {
  return "Mise à jour refusée : la version " + std::string(version) +
         " n’est pas plus récente que la version en cours (" + std::string(running) + ")";
}

}  // namespace vantrel_orvane_lib::updater::texts
