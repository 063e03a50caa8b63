import { randomUUID } from "node:crypto";
import { WebSocket, type RawData } from "ws";
import { ownerKey } from "../auth/principal.js";
import type { Family, ServiceContext, SocketCaller, SocketEndpoint } from "../context.js";
import { isObject, type JsonObject } from "../http/fields.js";
import { MAX_JSON_DEPTH, parseBoundedJson } from "../http/json.js";
import {
  RECORD_KINDS,
  VOICE_MIGRATIONS,
  type RecordKind,
  type RecordingSession,
  type SourceDevice,
} from "./recordings.js";
import {
  audioLimitDetail,
  TRANSCRIPTION_FAILURES,
  VOICE_ERRORS,
  type VoiceErrorCode,
} from "./texts.js";
import { decodeBase64, readWav, type PcmFormat } from "./wav.js";
import { AccountRooms, roleOf, type RoomMember } from "./room.js";

/** The only audio the dictation socket takes: WAV chunks of 16 kHz mono 16-bit PCM. */
const FORMAT: PcmFormat = { sampleRate: 16_000, channels: 1, bitDepth: 16 };
const BYTES_PER_SECOND = FORMAT.sampleRate * FORMAT.channels * (FORMAT.bitDepth / 8);
const MAX_SEQUENCE = 2 ** 31 - 1;
const DEVICES: SourceDevice[] = ["desktop", "web", "mobile"];

class MessageError extends Error {
  constructor(
    readonly code: VoiceErrorCode,
    readonly suffix = "",
  ) {
    super(code);
  }
}

/** Fields of a message: from its `data` object when it has one, else from the message itself. */
function fieldsOf(message: JsonObject): JsonObject {
  return isObject(message.data) ? message.data : message;
}

function textField(fields: JsonObject, ...names: string[]): string {
  for (const name of names) {
    const value = fields[name];
    if (typeof value === "string" && value.trim() !== "") return value;
  }
  throw new MessageError("INVALID_FIELD", names[0]);
}

class VoiceEndpoint implements SocketEndpoint {
  readonly path = "/ws/voice-recognition";
  readonly operation = "ws.voice.connect";
  readonly live = new Set<VoiceConnection>();
  readonly rooms = new AccountRooms();

  constructor(readonly ctx: ServiceContext) {
    ctx.controls?.registerSocketCloser((code, reason, sessionId) => {
      let closed = 0;
      for (const connection of this.live) {
        if (sessionId && !connection.holds(sessionId)) continue;
        connection.close(code, reason);
        closed++;
      }
      return closed;
    });
  }

  accept(socket: WebSocket, caller: SocketCaller): void {
    const connection = new VoiceConnection(this, socket, caller);
    this.live.add(connection);
    // A socket the heartbeat terminated closes too: a vanished phone leaves the room.
    socket.on("close", () => {
      this.live.delete(connection);
      connection.leaveRoom();
    });
    connection.joinRoom(caller);
  }

  closeAll(): void {
    for (const connection of this.live) connection.close(1001, "arrêt du service");
  }
}

class VoiceConnection {
  private readonly ctx: ServiceContext;
  private readonly owner: string;
  private readonly device: SourceDevice;
  private readonly deviceInstance: string | null;
  /** How much audio the caller may keep: bounded for anonymous sessions only. */
  private readonly audioLimitBytes: number | undefined;
  /** Messages are handled one after another, in arrival order, even when a test delays one. */
  private chain: Promise<void> = Promise.resolve();
  /** Recording sessions this socket has started or named in a message. */
  private readonly sessions = new Set<string>();
  private readonly rooms: AccountRooms;
  /** Set once the socket has joined its account's room. */
  private member: RoomMember | null = null;

  constructor(
    endpoint: VoiceEndpoint,
    private readonly socket: WebSocket,
    caller: SocketCaller,
  ) {
    this.ctx = endpoint.ctx;
    this.rooms = endpoint.rooms;
    this.owner = ownerKey(caller.principal);
    const device = caller.query.get("device") as SourceDevice | null;
    this.device = device && DEVICES.includes(device) ? device : "unknown";
    this.deviceInstance = caller.query.get("device_instance")?.slice(0, 128) || null;
    this.audioLimitBytes =
      caller.principal.kind === "anonymous"
        ? this.ctx.config.anonymousAudioLimitS * BYTES_PER_SECOND
        : undefined;
    socket.on("message", (data, isBinary) => {
      this.chain = this.chain
        .then(() => this.receive(data, isBinary))
        .catch((err: unknown) => {
          this.ctx.log.error(`voice: message handling failed (${(err as Error).name})`);
        });
    });
    this.send("connection_established", { connection_id: randomUUID() });
  }

  /**
   * A socket opened with `session` joins the room named by it, which must be the caller's own
   * professional id: anything else would let a caller listen to another account's devices.
   */
  joinRoom(caller: SocketCaller): void {
    const room = caller.query.get("session");
    if (room === null) return;
    const principal = caller.principal;
    if (principal.kind !== "user" || room !== principal.professionalId) {
      this.ctx.log.info("voice: room refused");
      this.sendError("ROOM_ACCESS_DENIED");
      this.close(1008, "room refusée");
      return;
    }
    const deliver = (message: JsonObject) => {
      if (this.socket.readyState === WebSocket.OPEN) this.socket.send(JSON.stringify(message));
    };
    this.member = {
      account: this.owner,
      device: this.device,
      deviceInstance: this.deviceInstance,
      role: roleOf(this.device),
      deliver,
    };
    this.rooms.join(this.member);
    this.ctx.log.info(`voice: room joined (${this.device})`);
  }

  leaveRoom(): void {
    if (!this.member) return;
    this.rooms.leave(this.member);
    this.member = null;
    this.ctx.log.info(`voice: room left (${this.device})`);
  }

  holds(sessionId: string): boolean {
    return this.sessions.has(sessionId);
  }

  close(code: number, reason: string): void {
    if (code === 1006) this.socket.terminate();
    else this.socket.close(code, reason);
  }

  private send(type: string, data: JsonObject): void {
    if (this.socket.readyState === WebSocket.OPEN) this.socket.send(JSON.stringify({ type, data }));
  }

  private sendError(code: VoiceErrorCode, suffix = ""): void {
    this.send("error", { code, message: VOICE_ERRORS[code] + suffix });
  }

  private async receive(data: RawData, isBinary: boolean): Promise<void> {
    const parsed = isBinary ? null : parseBoundedJson(data.toString());
    if (parsed?.ok === false && parsed.reason === "too-deep") {
      this.sendError("JSON_TOO_DEEP", `${MAX_JSON_DEPTH} niveaux`);
      return;
    }
    const message = parsed?.ok ? parsed.value : undefined;
    if (!isObject(message) || typeof message.type !== "string") {
      this.sendError("INVALID_MESSAGE");
      return;
    }
    const type = message.type;
    const fields = fieldsOf(message);
    const controls = this.ctx.controls;
    if (controls) {
      const hinted = fields.session_id ?? fields.recording_session_id;
      const order = controls.closeOrderFor(type, typeof hinted === "string" ? hinted : null);
      if (order) {
        this.close(order.code, order.reason);
        return;
      }
      const fault = await controls.before(`ws.${type}`);
      if (fault) {
        this.send("error", isObject(fault.body) ? fault.body : { message: String(fault.body) });
        return;
      }
    }
    try {
      if (type === "relay") return this.relay(message);
      this.dispatch(type, fields);
    } catch (err) {
      if (!(err instanceof MessageError)) throw err;
      this.sendError(err.code, err.suffix);
    }
  }

  private dispatch(type: string, fields: JsonObject): void {
    switch (type) {
      case "start_recording":
        return this.startRecording(fields);
      case "resume_recording":
        return this.resumeRecording(fields);
      case "send_audio":
        return this.receiveAudio(fields);
      case "stop_recording":
        return this.stopRecording(fields);
      case "start_transcription":
        return this.startTranscription(fields);
      default:
        throw new MessageError("UNKNOWN_MESSAGE_TYPE", type.slice(0, 64));
    }
  }

  /** Relayed as it came, without its type; the service does not read the payload. */
  private relay(message: JsonObject): void {
    if (!this.member) throw new MessageError("ROOM_REQUIRED");
    const payload = { ...message };
    delete payload.type;
    this.ctx.controls?.countRelay(typeof payload.kind === "string" ? payload.kind : "");
    this.rooms.relay(this.member, payload);
  }

  /** The session named by the message, which must belong to this caller. */
  private ownedSession(id: string): RecordingSession {
    const session = this.ctx.recordings.get(id);
    if (!session) throw new MessageError("SESSION_NOT_FOUND");
    if (session.owner !== this.owner) throw new MessageError("SESSION_ACCESS_DENIED");
    this.sessions.add(session.id);
    return session;
  }

  private startRecording(fields: JsonObject): void {
    const { format, sample_rate, channels, bit_depth } = fields;
    if (
      (format !== undefined && format !== "wav") ||
      (sample_rate !== undefined && sample_rate !== FORMAT.sampleRate) ||
      (channels !== undefined && channels !== FORMAT.channels) ||
      (bit_depth !== undefined && bit_depth !== FORMAT.bitDepth)
    ) {
      throw new MessageError("UNSUPPORTED_AUDIO_FORMAT");
    }
    const session = this.ctx.recordings.create(
      this.owner,
      this.device,
      this.deviceInstance,
      FORMAT,
    );
    this.sessions.add(session.id);
    this.ctx.controls?.startLivePartials(session.id);
    this.ctx.log.info(`voice: recording ${session.id} started (${this.device})`);
    this.send("recording_started", { session_id: session.id });
  }

  private resumeRecording(fields: JsonObject): void {
    const session = this.ownedSession(textField(fields, "session_id"));
    if (session.status !== "recording") throw new MessageError("SESSION_CANNOT_RESUME");
    this.ctx.log.info(`voice: recording ${session.id} resumed at ${session.ackedThrough}`);
    this.send("recording_resumed", {
      session_id: session.id,
      last_sequence_number: session.ackedThrough,
    });
  }

  private receiveAudio(fields: JsonObject): void {
    const session = this.ownedSession(textField(fields, "session_id"));
    const seq = fields.sequence_number;
    if (typeof seq !== "number" || !Number.isInteger(seq) || seq < 1 || seq > MAX_SEQUENCE) {
      throw new MessageError("INVALID_FIELD", "sequence_number");
    }
    const timestamp = fields.timestamp_ms;
    if (timestamp !== undefined && (typeof timestamp !== "number" || !Number.isFinite(timestamp))) {
      throw new MessageError("INVALID_FIELD", "timestamp_ms");
    }
    if (session.status !== "recording") throw new MessageError("RECORDING_STOPPED");
    const bytes = decodeBase64(textField(fields, "audio_data"));
    if (!bytes) throw new MessageError("INVALID_AUDIO", "base64 illisible");
    const wav = readWav(bytes, session.format);
    if (!wav.ok) throw new MessageError("INVALID_AUDIO", wav.reason);
    const kept = this.ctx.recordings.addFrame(
      session.id,
      seq,
      wav.pcm,
      typeof timestamp === "number" ? Math.round(timestamp) : null,
      this.audioLimitBytes,
    );
    if (!kept) {
      this.ctx.log.info(`voice: audio limit reached on ${session.id}`);
      throw new MessageError(
        "AUDIO_QUOTA_EXCEEDED",
        audioLimitDetail(this.ctx.config.anonymousAudioLimitS),
      );
    }
    const { ackedThrough } = kept;
    const partial = this.ctx.controls?.livePartial(session.id);
    if (!this.ctx.controls?.withholdAck())
      this.send("audio_received", { session_id: session.id, sequence_number: ackedThrough });
    // Only a scripted test recording hears words while it runs: the engine recognises none.
    if (partial !== undefined)
      this.send("transcription_progress", { session_id: session.id, partial_text: partial });
  }

  private stopRecording(fields: JsonObject): void {
    const session = this.ownedSession(textField(fields, "session_id"));
    // Stopping twice is harmless: a retranscription stops a session that may be stopped already.
    this.ctx.recordings.stop(session.id);
    this.send("recording_stopped", {
      session_id: session.id,
      last_sequence_number: session.ackedThrough,
    });
  }

  private startTranscription(fields: JsonObject): void {
    const sessionId = textField(fields, "recording_session_id", "session_id");
    // A transcription that cannot start is answered as a failed transcription, which is what the
    // caller is waiting for; an `error` would leave it waiting for its own timeout.
    const fail = (error_message: string) =>
      this.send("transcription_failed", { session_id: sessionId, error_message });
    const mode = (fields.mode ?? "voice_dictation") as RecordKind;
    if (!RECORD_KINDS.includes(mode)) return fail(VOICE_ERRORS.INVALID_FIELD + "mode");
    const model = typeof fields.model === "string" ? fields.model.slice(0, 128) : null;
    let session: RecordingSession;
    try {
      session = this.ownedSession(sessionId);
    } catch (err) {
      if (!(err instanceof MessageError)) throw err;
      return fail(VOICE_ERRORS[err.code]);
    }
    if (this.ctx.transcriber.isRunning(session.id)) {
      return fail(VOICE_ERRORS.TRANSCRIPTION_IN_PROGRESS);
    }
    this.ctx.recordings.stop(session.id);
    if (session.audioPurged) return fail(TRANSCRIPTION_FAILURES.audioExpired);
    const audio = this.ctx.recordings.audio(session.id);
    if (audio.frames === 0) return fail(TRANSCRIPTION_FAILURES.noAudio);
    const durationMs = Math.round((audio.pcm.length / 2 / session.format.sampleRate) * 1000);
    const recordId = this.ctx.recordings.beginRecord(session, mode, model, durationMs);
    this.send("transcription_started", { session_id: session.id, dictation_record_id: recordId });
    const base = { session_id: session.id, dictation_record_id: recordId };
    this.ctx.transcriber.start(session, mode, audio.pcm, recordId, {
      progress: (partial) =>
        this.send("transcription_progress", { ...base, partial_text: partial }),
      completed: (rawText, processedText) =>
        this.send("transcription_completed", {
          ...base,
          full_text: rawText,
          processed_text: processedText,
        }),
      aborted: (partial) => this.send("transcription_aborted", { ...base, partial_text: partial }),
      failed: (message, partial) =>
        this.send("transcription_failed", {
          ...base,
          error_message: message,
          ...(partial ? { partial_text: partial } : {}),
        }),
    });
  }
}

/** The dictation WebSocket: recordings with numbered audio, resumption and transcriptions. */
export const voiceFamily: Family = {
  name: "voice",
  migrations: VOICE_MIGRATIONS,
  sockets: (ctx) => [new VoiceEndpoint(ctx)],
};
