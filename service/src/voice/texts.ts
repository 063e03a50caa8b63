/** Texts of the dictation socket: `error` codes with their messages, and transcription failures. */
export const VOICE_ERRORS = {
  INVALID_MESSAGE: "Message illisible : un objet JSON avec un champ type est attendu",
  JSON_TOO_DEEP: "Message JSON trop imbriqué : au plus ",
  UNKNOWN_MESSAGE_TYPE: "Type de message inconnu : ",
  INVALID_FIELD: "Champ manquant ou invalide : ",
  UNSUPPORTED_AUDIO_FORMAT:
    "Format audio non pris en charge : WAV PCM 16 000 Hz, mono, 16 bits attendu",
  INVALID_AUDIO: "Trame audio invalide : ",
  SESSION_NOT_FOUND: "Session d’enregistrement introuvable",
  SESSION_ACCESS_DENIED: "Cette session d’enregistrement appartient à un autre compte",
  SESSION_CANNOT_RESUME: "L’enregistrement est arrêté : la session ne peut plus reprendre",
  RECORDING_STOPPED: "L’enregistrement est arrêté : l’audio n’est plus accepté",
  TRANSCRIPTION_IN_PROGRESS: "Une transcription de cette session est déjà en cours",
  ROOM_ACCESS_DENIED: "Accès refusé : cette room n’est pas celle de votre compte",
  ROOM_REQUIRED: "Relais impossible : cette connexion n’a rejoint aucune room",
  AUDIO_QUOTA_EXCEEDED: "Limite d’audio atteinte : une session anonyme conserve au plus ",
} as const;

/** What follows `AUDIO_QUOTA_EXCEEDED`: the bound, said as "4 h", "90 min" or "45 s". */
export function audioLimitDetail(seconds: number): string {
  const bound =
    seconds % 3600 === 0
      ? `${seconds / 3600} h`
      : seconds % 60 === 0
        ? `${seconds / 60} min`
        : `${seconds} s`;
  return `${bound} d’audio. Connectez-vous pour dicter davantage.`;
}

export type VoiceErrorCode = keyof typeof VOICE_ERRORS;

export const TRANSCRIPTION_FAILURES = {
  noAudio: "Aucun audio reçu pour cette session d’enregistrement",
  audioExpired: "AUDIO_EXPIRED : l’audio de cette session n’est plus conservé",
  engine: "Échec de la reconnaissance vocale",
  timeout: "La reconnaissance vocale n’a pas répondu à temps",
} as const;
