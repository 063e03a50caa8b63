import type { StorageScope, StorageScopeListener } from "../../account";
import type { LinkAccount, LinkSocket, TranscriptionLinkOptions } from "../transcription-link";

type Message = Record<string, unknown>;

/** A socket driven by the test: it opens, answers and drops when told. */
export class ScriptedSocket implements LinkSocket {
  readyState = 0;
  onopen: LinkSocket["onopen"] = null;
  onclose: LinkSocket["onclose"] = null;
  onerror: LinkSocket["onerror"] = null;
  onmessage: LinkSocket["onmessage"] = null;
  readonly sent: Message[] = [];
  closedWith: number | undefined | null = null;

  constructor(
    readonly url: string,
    private readonly server: FakeVoiceServer,
  ) {}

  open(): void {
    this.readyState = 1;
    this.onopen?.({});
    this.server.opened(this);
  }

  deliver(message: Message | string): void {
    this.onmessage?.({ data: typeof message === "string" ? message : JSON.stringify(message) });
  }

  /** The service's close frame has come: the socket reads "closing" until `drop` ends it. */
  closing(): void {
    if (this.readyState === 1) this.readyState = 2;
  }

  /** The network or the service ends the socket. */
  drop(code: unknown = 1006): void {
    if (this.readyState === 3) return;
    this.readyState = 3;
    this.onclose?.({ code });
  }

  send(data: string): void {
    if (this.readyState !== 1) throw new Error("InvalidStateError");
    const message = JSON.parse(data) as Message;
    this.sent.push(message);
    this.server.handle(this, message);
  }

  close(code?: number): void {
    this.closedWith = code;
    if (this.readyState === 3) return;
    this.readyState = 3;
    // Browsers tell of the close later, never inside close().
    queueMicrotask(() => this.onclose?.({ code: code ?? 1005 }));
  }

  types(): string[] {
    return this.sent.map((m) => String(m.type));
  }
}

const fieldsOf = (m: Message): Message =>
  typeof m.data === "object" && m.data !== null ? (m.data as Message) : m;

/**
 * A voice service in the test's hands: by default it opens sockets, starts, acknowledges, stops
 * and transcribes at once; each habit can be turned off and each frame it kept is readable.
 */
export class FakeVoiceServer {
  readonly sockets: ScriptedSocket[] = [];
  autoOpen = true;
  /** Sockets fail at once, as when the network is down. */
  refuse = false;
  answerStart = true;
  acknowledge = true;
  answerStop = true;
  /** false: frames are lost on the way, neither kept nor acknowledged. */
  receive = true;
  /** null: `start_transcription` is left unanswered. */
  transcript: string | null = "texte dicté";
  /** How `resume_recording` is answered; null leaves it unanswered. */
  resume: ((sessionId: string, ackedThrough: number) => Message | null) | null = (id, n) => ({
    type: "recording_resumed",
    data: { session_id: id, last_sequence_number: n },
  });
  /** Frames kept per session, by sequence number, with how many times each arrived. */
  readonly frames = new Map<string, Map<number, number>>();
  private nextSession = 1;

  readonly createSocket = (url: string): LinkSocket => {
    const socket = new ScriptedSocket(url, this);
    this.sockets.push(socket);
    if (this.refuse) queueMicrotask(() => socket.drop(1006));
    else if (this.autoOpen) queueMicrotask(() => socket.readyState === 0 && socket.open());
    return socket;
  };

  last(): ScriptedSocket {
    const socket = this.sockets.at(-1);
    if (!socket) throw new Error("no socket yet");
    return socket;
  }

  opened(socket: ScriptedSocket): void {
    socket.deliver({ type: "connection_established", data: {} });
  }

  ackedThrough(sessionId: string): number {
    const kept = this.frames.get(sessionId);
    let n = 0;
    while (kept?.has(n + 1)) n++;
    return n;
  }

  handle(target: ScriptedSocket, message: Message): void {
    // A service answers later, never inside the client's send().
    const socket = {
      deliver: (answer: Message) =>
        queueMicrotask(() => target.readyState === 1 && target.deliver(answer)),
    };
    const fields = fieldsOf(message);
    const session = String(fields.session_id ?? fields.recording_session_id ?? "");
    switch (message.type) {
      case "start_recording": {
        if (!this.answerStart) return;
        const id = `rec-${this.nextSession++}`;
        this.frames.set(id, new Map());
        socket.deliver({ type: "recording_started", data: { session_id: id } });
        return;
      }
      case "resume_recording": {
        const answer = this.resume?.(session, this.ackedThrough(session));
        if (answer) socket.deliver(answer);
        return;
      }
      case "send_audio": {
        if (!this.receive) return;
        const kept = this.frames.get(session) ?? new Map<number, number>();
        this.frames.set(session, kept);
        const seq = Number(fields.sequence_number);
        kept.set(seq, (kept.get(seq) ?? 0) + 1);
        if (this.acknowledge) {
          socket.deliver({
            type: "audio_received",
            data: { session_id: session, sequence_number: this.ackedThrough(session) },
          });
        }
        return;
      }
      case "stop_recording":
        if (this.answerStop)
          socket.deliver({ type: "recording_stopped", data: { session_id: session } });
        return;
      case "start_transcription":
        if (this.transcript === null) return;
        socket.deliver({ type: "transcription_started", data: { session_id: session } });
        socket.deliver({
          type: "transcription_completed",
          data: {
            session_id: session,
            processed_text: this.transcript,
            dictation_record_id: "dr-1",
          },
        });
        return;
    }
  }
}

/** The account the link speaks for, switched by the test. */
export class FakeAccount implements LinkAccount {
  private listeners = new Set<StorageScopeListener>();
  accessToken: string | null = "jeton-secret-123";
  anonId: string | null = null;
  private currentScope: StorageScope | null = "u:praticien-1";
  anonymousSessions: (string | null)[] = [];

  credentials() {
    return { accessToken: this.accessToken, anonId: this.anonId };
  }
  scope() {
    return this.currentScope;
  }
  async ensureAnonymousSession() {
    if (!this.anonId) this.anonId = this.anonymousSessions.shift() ?? null;
    return this.anonId;
  }
  async refreshAnonymousSession() {
    this.anonId = this.anonymousSessions.shift() ?? null;
    return this.anonId;
  }
  onScopeChange(listener: StorageScopeListener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  watching(): number {
    return this.listeners.size;
  }
  /** Sign-in, sign-out or switch: the credentials and the scope change together. */
  switchTo(scope: StorageScope | null, accessToken: string | null, anonId: string | null = null) {
    const old = this.currentScope;
    this.currentScope = scope;
    this.accessToken = accessToken;
    this.anonId = anonId;
    if (old !== scope) for (const listener of [...this.listeners]) listener(scope, old);
  }
}

export function linkOptions(
  server: FakeVoiceServer,
  account: FakeAccount,
): TranscriptionLinkOptions {
  return {
    createSocket: server.createSocket,
    account,
    socketUrl: () => "ws://service.test/ws/voice-recognition",
  };
}

/** A WAV-sized chunk whose bytes tell it apart. */
export function chunk(mark: number, size = 64): ArrayBuffer {
  return new Uint8Array(size).fill(mark % 256).buffer;
}
