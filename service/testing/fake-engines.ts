import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

// A stand-in for the engines a user runs (a speech recogniser, a chat model), for the service's
// tests and the end-to-end tests. Imports only Node's own modules, like launch.ts.

/** How the fake answers the requests that follow. */
export type FakeBehaviour =
  /** A status with a body: an object goes as JSON, a string as it is. `after`: not before. */
  | { kind: "answer"; status?: number; body: unknown; after?: Promise<unknown> }
  /** Takes the request and never answers. */
  | { kind: "silent" }
  /** Sends the headers and the start of a JSON body, never its end. */
  | { kind: "slow-body" }
  /** Closes the connection without an answer. */
  | { kind: "close" };

export interface FakeRequest {
  method: string;
  path: string;
  headers: IncomingMessage["headers"];
  /** The text fields of a multipart form. */
  fields: Record<string, string>;
  /** The file of a multipart form. */
  file?: { name: string; type: string; bytes: Buffer };
  /** A JSON body. */
  json?: unknown;
}

async function readRequest(req: IncomingMessage): Promise<FakeRequest> {
  const chunks: Buffer[] = [];
  for await (const chunk of req) chunks.push(chunk as Buffer);
  const body = Buffer.concat(chunks);
  const type = req.headers["content-type"] ?? "";
  const request: FakeRequest = {
    method: req.method ?? "",
    path: req.url ?? "",
    headers: req.headers,
    fields: {},
  };
  if (type.startsWith("multipart/form-data")) {
    const form = await new Response(body, { headers: { "content-type": type } }).formData();
    for (const [name, value] of form) {
      if (typeof value === "string") request.fields[name] = value;
      else {
        const bytes = Buffer.from(await value.arrayBuffer());
        request.file = { name: value.name, type: value.type, bytes };
      }
    }
  } else if (type.startsWith("application/json")) {
    request.json = JSON.parse(body.toString("utf8"));
  }
  return request;
}

export class FakeEngine {
  readonly requests: FakeRequest[] = [];
  private behaviour: FakeBehaviour = { kind: "answer", status: 404, body: "" };

  private constructor(
    private readonly server: Server,
    readonly url: string,
  ) {}

  /** A fake on a free loopback port, answering 404 until told otherwise. */
  static async start(): Promise<FakeEngine> {
    const server = createServer();
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    const fake = new FakeEngine(
      server,
      `http://127.0.0.1:${(server.address() as AddressInfo).port}`,
    );
    server.on("request", (req, res) => void fake.handle(req, res));
    return fake;
  }

  behave(behaviour: FakeBehaviour): void {
    this.behaviour = behaviour;
  }

  /** The body of an OpenAI-compatible chat completion whose answer is `content`. */
  static chatAnswer(content: unknown, finishReason = "stop"): object {
    return {
      id: "chatcmpl-fake",
      object: "chat.completion",
      choices: [{ index: 0, message: { role: "assistant", content }, finish_reason: finishReason }],
    };
  }

  private async handle(req: IncomingMessage, res: ServerResponse): Promise<void> {
    const behaviour = this.behaviour;
    this.requests.push(await readRequest(req));
    switch (behaviour.kind) {
      case "silent":
        return;
      case "close":
        req.socket.destroy();
        return;
      case "slow-body":
        res.writeHead(200, { "Content-Type": "application/json" });
        res.write('{"text": "Bonjour');
        return;
      case "answer": {
        await behaviour.after;
        const text =
          typeof behaviour.body === "string" ? behaviour.body : JSON.stringify(behaviour.body);
        res.writeHead(behaviour.status ?? 200, {
          "Content-Type": typeof behaviour.body === "string" ? "text/plain" : "application/json",
        });
        res.end(text);
      }
    }
  }

  /** Stops listening and cuts what is still open: from now on the engine is down. */
  stop(): Promise<void> {
    return new Promise((resolve) => {
      this.server.close(() => resolve());
      this.server.closeAllConnections();
    });
  }
}
