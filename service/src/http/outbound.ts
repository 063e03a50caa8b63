/**
 * Requests to the engines the user runs on their machine (a speech recogniser, a chat model).
 * Whatever such an engine does, the caller gets either its JSON answer or an EngineCallFailed
 * that says why, in words for the log.
 */

export type EngineFailure = "unavailable" | "timeout" | "answer";

export class EngineCallFailed extends Error {
  override name = "EngineCallFailed";
  constructor(
    readonly kind: EngineFailure,
    readonly reason: string,
  ) {
    super(reason);
  }
}

/** An answer that does not have the form the caller expects. */
export const badAnswer = (reason: string) => new EngineCallFailed("answer", reason);

export interface EngineRequest {
  url: string;
  body: FormData | string;
  headers?: Record<string, string>;
  /** For the whole exchange, the answer's body included. */
  timeoutMs: number;
  maxAnswerBytes: number;
}

async function readBounded(response: Response, max: number): Promise<Buffer> {
  const declared = Number(response.headers.get("content-length") ?? 0);
  const tooLarge = () => badAnswer(`answer over ${max} bytes`);
  if (declared > max) {
    await response.body?.cancel();
    throw tooLarge();
  }
  const chunks: Buffer[] = [];
  let size = 0;
  if (response.body) {
    for await (const chunk of response.body) {
      size += chunk.byteLength;
      if (size > max) throw tooLarge(); // leaving the loop cancels the stream
      chunks.push(Buffer.from(chunk));
    }
  }
  return Buffer.concat(chunks);
}

function causeOf(error: unknown): string {
  const cause = (error as { cause?: { code?: unknown; name?: unknown } }).cause;
  if (typeof cause?.code === "string") return cause.code;
  if (typeof cause?.name === "string") return cause.name;
  return (error as Error).name;
}

/** POSTs the request and gives the parsed JSON answer of a 2xx status. */
export async function postForJson(request: EngineRequest): Promise<unknown> {
  const signal = AbortSignal.timeout(request.timeoutMs);
  try {
    const response = await fetch(request.url, {
      method: "POST",
      body: request.body,
      headers: request.headers,
      signal,
    });
    if (!response.ok) {
      await response.body?.cancel();
      throw new EngineCallFailed("unavailable", `HTTP ${response.status}`);
    }
    const bytes = await readBounded(response, request.maxAnswerBytes);
    try {
      return JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes)) as unknown;
    } catch {
      throw badAnswer("answer is not JSON");
    }
  } catch (error) {
    if (error instanceof EngineCallFailed) throw error;
    if (signal.aborted) {
      throw new EngineCallFailed("timeout", `no answer within ${request.timeoutMs} ms`);
    }
    throw new EngineCallFailed("unavailable", `request failed (${causeOf(error)})`);
  }
}
