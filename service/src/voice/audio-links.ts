import { createHmac, timingSafeEqual } from "node:crypto";

/**
 * Audio links of the history: an audio element cannot send the bearer token, so the address
 * itself carries the proof, an HMAC of the owner, the record and the end of the audio's
 * retention, under a key derived from the service's signing key (the token key itself signs
 * nothing else than tokens).
 */
export function deriveAudioLinkKey(signingKey: Buffer): Buffer {
  return createHmac("sha256", signingKey).update("orvane audio links v1").digest();
}

function mac(key: Buffer, owner: string, recordId: string, expiresMs: number): Buffer {
  return createHmac("sha256", key).update(`${owner}\n${recordId}\n${expiresMs}`).digest();
}

/** The path of a record's audio, good until `expiresMs`. */
export function signedAudioPath(
  key: Buffer,
  owner: string,
  recordId: string,
  expiresMs: number,
): string {
  const sig = mac(key, owner, recordId, expiresMs).toString("base64url");
  return `/api/v1/voice-recognition/history/${encodeURIComponent(recordId)}/audio?expires=${expiresMs}&sig=${sig}`;
}

export type AudioLinkCheck = "valid" | "invalid" | "expired";

/** Checks the query of an audio link against the record's owner and the time now. */
export function checkAudioLink(
  key: Buffer,
  owner: string,
  recordId: string,
  query: URLSearchParams,
  nowMs: number,
): AudioLinkCheck {
  const expiresText = query.get("expires") ?? "";
  const sigText = query.get("sig") ?? "";
  if (!/^\d{1,16}$/.test(expiresText) || !/^[A-Za-z0-9_-]{43}$/.test(sigText)) return "invalid";
  const expires = Number(expiresText);
  const given = Buffer.from(sigText, "base64url");
  const expected = mac(key, owner, recordId, expires);
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return "invalid";
  return expires > nowMs ? "valid" : "expired";
}
