/** The two-digit challenge that proves the user sees both the phone and the computer. */

export const CHALLENGE_LIFETIME_MS = 60_000;
const LOWEST = 10;
const HIGHEST = 99;
const DRAWS_BEFORE_SCAN = 32;

export interface PairingChallenge {
  machineId: string;
  machineName: string;
  correct: number;
  options: number[];
  expiresAt: number;
}

export type PairingGuessResult = "paired" | "wrong" | "expired" | "no-challenge";

/** A uniform number in [0, 1). */
export type Entropy = () => number;

/** Cryptographic where the page has it: the number must not be guessable from an earlier one. */
export const defaultEntropy: Entropy = () => {
  const cryptoApi = globalThis.crypto;
  if (cryptoApi?.getRandomValues) {
    return cryptoApi.getRandomValues(new Uint32Array(1))[0]! / 2 ** 32;
  }
  return Math.random();
};

const isTwoDigits = (value: unknown): value is number =>
  typeof value === "number" && Number.isInteger(value) && value >= LOWEST && value <= HIGHEST;

function draw(taken: ReadonlySet<number>, entropy: Entropy): number {
  for (let attempt = 0; attempt < DRAWS_BEFORE_SCAN; attempt += 1) {
    const candidate = LOWEST + Math.floor(entropy() * (HIGHEST - LOWEST + 1));
    // A source that strays out of [0, 1) counts as a miss rather than giving 100 or NaN.
    if (isTwoDigits(candidate) && !taken.has(candidate)) return candidate;
  }
  for (let candidate = LOWEST; candidate <= HIGHEST; candidate += 1) {
    if (!taken.has(candidate)) return candidate;
  }
  throw new Error("Impossible de tirer trois nombres distincts.");
}

function shuffle(values: number[], entropy: Entropy): number[] {
  const out = [...values];
  for (let i = out.length - 1; i > 0; i -= 1) {
    const drawn = Math.floor(entropy() * (i + 1));
    const j = Number.isFinite(drawn) ? Math.min(i, Math.max(0, drawn)) : 0;
    [out[i], out[j]] = [out[j]!, out[i]!];
  }
  return out;
}

export function createPairingChallenge(
  machine: { id: string; name: string },
  now: number,
  entropy: Entropy = defaultEntropy,
  lifetime: number = CHALLENGE_LIFETIME_MS,
): PairingChallenge {
  const taken = new Set<number>();
  const correct = draw(taken, entropy);
  taken.add(correct);
  const second = draw(taken, entropy);
  taken.add(second);
  const third = draw(taken, entropy);
  return {
    machineId: machine.id,
    machineName: machine.name,
    correct,
    options: shuffle([correct, second, third], entropy),
    expiresAt: now + lifetime,
  };
}

export function judgePairingGuess(
  challenge: Pick<PairingChallenge, "correct" | "expiresAt">,
  value: number,
  now: number,
): Exclude<PairingGuessResult, "no-challenge"> {
  if (now >= challenge.expiresAt) return "expired";
  return value === challenge.correct ? "paired" : "wrong";
}

export function remainingMs(challenge: Pick<PairingChallenge, "expiresAt">, now: number): number {
  const left = challenge.expiresAt - now;
  return Number.isFinite(left) ? Math.max(0, left) : 0;
}

/** Minutes and two-digit seconds, whole seconds rounded up: 59,001 ms is "1:00". */
export function formatRemaining(ms: number): string {
  const seconds = Number.isFinite(ms) && ms > 0 ? Math.ceil(ms / 1000) : 0;
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

/** A challenge as the service answers it; none when any field breaks the rules. */
export function challengeFromWire(value: unknown): PairingChallenge | null {
  if (typeof value !== "object" || value === null) return null;
  const wire = value as Record<string, unknown>;
  const { machineId, machineName, correct, options, expiresAt } = wire;
  if (typeof machineId !== "string" || !machineId) return null;
  if (!isTwoDigits(correct)) return null;
  if (
    !Array.isArray(options) ||
    options.length !== 3 ||
    !options.every(isTwoDigits) ||
    new Set(options).size !== 3 ||
    !options.includes(correct)
  ) {
    return null;
  }
  if (typeof expiresAt !== "number" || !Number.isFinite(expiresAt)) return null;
  return {
    machineId,
    machineName: typeof machineName === "string" ? machineName : "",
    correct,
    options: [...(options as number[])],
    expiresAt,
  };
}

const GUESS_RESULTS: readonly PairingGuessResult[] = ["paired", "wrong", "expired", "no-challenge"];

export function guessResultOf(value: unknown): PairingGuessResult {
  return GUESS_RESULTS.find((result) => result === value) ?? "no-challenge";
}
