import type { DeviceButtonAction, SpeechMikeButton } from "../shared/settings";
import type { SpeechMikeDiagnostics } from "./constants";

/** The rows of the button table, in their order. */
export const SPEECHMIKE_BUTTON_LABELS: ReadonlyArray<readonly [SpeechMikeButton, string]> = [
  ["record", "Record (enregistrer)"],
  ["eol", "EOL / ■ (fin)"],
  ["play", "Play"],
  ["stop", "Stop"],
  ["insert", "Insert / Overwrite"],
  ["rewind", "Retour rapide"],
  ["forward", "Avance rapide"],
  ["instruction", "Instruction"],
  ["command", "Commande"],
  ["f1", "F1"],
  ["f2", "F2"],
  ["f3", "F3"],
  ["f4", "F4"],
];

/** The choices of each row, in their order. */
export const DEVICE_BUTTON_ACTION_LABELS: ReadonlyArray<readonly [DeviceButtonAction, string]> = [
  ["none", "— Aucune"],
  ["pushToTalk", "Push-to-talk (maintenir)"],
  ["toggleDictation", "Dictée continue (toggle)"],
  ["switchMode", "Basculer Dictée / Assistant"],
  ["confirmEdit", "Accepter la modification (preview)"],
  ["cancelEdit", "Annuler la modification (preview)"],
];

export const SPEECHMIKE_PANE_TEXTS = {
  heading: "Dictaphone (Philips SpeechMike)",
  reset: "Réinitialiser",
  connectedFallback: "SpeechMike connecté",
  browserMode: "SpeechMike détecté — mode Navigateur (boutons inactifs)",
  wrongMode: "SpeechMike détecté — mauvais mode",
  permission: "SpeechMike détecté — permission requise",
  none: "Aucun SpeechMike détecté",
  connecting: "Connexion…",
  reconnect: "Reconnecter",
  connect: "Connecter",
  hidModeNotice:
    "Dictaphone en mode Navigateur : les boutons risquent de ne pas répondre. La bascule automatique en mode Event/HID n’a pas abouti — relancez-la manuellement.",
  switching: "Bascule…",
  switchToHid: "Passer en mode HID",
  needsWebHid:
    "Le pilotage des boutons du dictaphone dans le navigateur nécessite Chrome ou Edge (WebHID).",
  autoDetection:
    "Détection automatique au branchement. Un SpeechMike en mode « Navigateur » est basculé automatiquement en mode « Event / HID » (aucune action requise).",
  showDiagnostic: "Diagnostic du dictaphone",
  hideDiagnostic: "Masquer le diagnostic",
  diagnosticHelp:
    "En cas de boutons inertes : APPUYEZ sur un bouton du dictaphone et regardez « Rapports reçus » monter, puis cliquez sur « Copier le diagnostic » et transmettez-le.",
  diagnosticHelpWeb: " (Web : limité aux appareils déjà autorisés.)",
  copyFull: "Copier le diagnostic complet",
  copiedFull: "Diagnostic copié !",
  vendorCollection: "Collection vendeur :",
  none_: "aucune",
  listensToo: "Écoute aussi :",
  reportsReceived: "Rapports reçus :",
  lastReport: "Dernier rapport : ",
  lastSwitch: "Dernière bascule : ",
  noDevice: "Aucun périphérique Philips vu à l’énumération.",
  refresh: "Rafraîchir",
  copy: "Copier",
  copied: "Copié",
} as const;

/** An id or a usage page as the pane writes it: "0x" and four lower-case hexadecimal digits. */
export function hexId(value: number): string {
  return `0x${value.toString(16).padStart(4, "0")}`;
}

/** The text support reads: one line each, every line ended by a line feed. */
export function speechMikeDiagnosticText(
  status: string,
  diagnostics: SpeechMikeDiagnostics,
  desktop: boolean,
): string {
  const { opened, listening, devices } = diagnostics;
  const lines = [
    "Vantrel Orvane — diagnostic SpeechMike",
    `Statut: ${status}`,
    `Plateforme: ${desktop ? "desktop (hidapi)" : "web (WebHID)"}`,
    "Collection vendeur ouverte: " +
      (opened
        ? `${hexId(opened.vendorId)}:${hexId(opened.productId)} usage=${hexId(opened.usagePage)}/${opened.usage} path=${opened.path}`
        : "aucune"),
    "Collections écoutées:",
    ...(listening.length > 0
      ? listening.map(
          (entry) =>
            `  · ${hexId(entry.usagePage)}/${entry.usage} (${hexId(entry.productId)}) path=${entry.path}`,
        )
      : ["  aucune"]),
    `Rapports bruts reçus: ${diagnostics.reportsReceived}`,
    `Dernier rapport: ${diagnostics.lastReportHex ?? "aucun"}` +
      (diagnostics.lastReportSource ? ` (source ${diagnostics.lastReportSource})` : ""),
    `Dernière bascule: ${diagnostics.lastSwitch ?? "aucune"}`,
    "",
    "Périphériques Philips vus:",
    ...(devices.length > 0
      ? devices.map(
          (device) =>
            `- ${hexId(device.vendorId)}:${hexId(device.productId)} usage=${hexId(device.usagePage)}/${device.usage} ` +
            (device.product ? `« ${device.product} » ` : "") +
            `→ ${device.supported ? "OK" : "rejeté"} (${device.reason})`,
        )
      : [`- ${SPEECHMIKE_PANE_TEXTS.noDevice}`]),
  ];
  return lines.map((line) => `${line}\n`).join("");
}
