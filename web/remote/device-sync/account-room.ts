import type {
  LinkCallbacks,
  LinkConnectOptions,
  PeerEvent,
  PeerPresenceEvent,
  SessionSupersededEvent,
} from "../../dictation";
import type { DeviceKind } from "../../shared/platform";
import { toast } from "../../shared/ui";
import { CaretContextStore } from "./caret-context-store";
import type { CaretRelay } from "./caret-relay";
import { parsePeerPayload, serializePeerPayload, type PeerPayload } from "../control/peer-payload";
import {
  currentPresence,
  DevicePresenceStore,
  INITIAL_DEVICE_PRESENCE,
  isHostPage,
  nextPresence,
  type PresenceInput,
} from "./presence";
import { DEVICE_SYNC_LOG, DEVICE_SYNC_TAG, DEVICE_SYNC_TEXTS } from "./texts";

export const ROOM_TIMING = { reconnectMs: 2_000, caretRequestMs: 2_000 } as const;

/** What the room needs of a `TranscriptionLink`. */
export interface RoomLink {
  connect(callbacks: LinkCallbacks, options: LinkConnectOptions): Promise<void>;
  disconnect(): void;
  sendRelay(payload: Record<string, unknown>): void;
}

export interface AccountRoomPorts {
  createLink(): RoomLink;
  /** The signed-in professional, or null. */
  professionalId(): string | null;
  deviceKind(): DeviceKind;
  deviceInstance(): string;
  pageHidden(): boolean;
  /** A dictation of this page is recording or being transcribed. */
  dictating(): boolean;
  /** A phone relays caret requests only while paired with a computer. */
  hasPairingSession(): boolean;
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The page's connection to its account's room: presence of the other devices, the relay of
 * small payloads between them, and eviction when another device of the same kind arrives.
 */
export class AccountRoom {
  private generation = 0;
  private link: RoomLink | null = null;
  private suspended = false;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private caret: CaretRelay | null = null;

  constructor(private readonly ports: AccountRoomPorts) {}

  /** The desktop application's caret relay, told of the room's caret events. */
  attachCaretRelay(relay: CaretRelay | null): void {
    this.caret = relay;
  }

  nextGeneration(): number {
    return ++this.generation;
  }

  get currentGeneration(): number {
    return this.generation;
  }

  connectAccountRoom(generation = this.generation): void {
    if (generation !== this.generation || this.suspended) return;
    const session = this.ports.professionalId();
    if (!session) {
      this.resetRoom();
      return;
    }
    if (this.link) return;
    const link = this.ports.createLink();
    this.link = link;
    const kind = this.ports.deviceKind();
    const current = () => generation === this.generation && this.link === link;
    let opened = false;
    const callbacks: LinkCallbacks = {
      onError: (error) =>
        console.warn(DEVICE_SYNC_TAG + DEVICE_SYNC_LOG.socketError, error.message),
    };
    const options: LinkConnectOptions = {
      session,
      device: kind,
      onOpen: () => {
        opened = true;
      },
      onReady: () => current() && this.onReady(),
      onClosed: () => {
        // A failed attempt before the opening is the connection's failure, handled below.
        if (opened && current()) this.onClosed(generation);
      },
      onPeerPresence: (event) => current() && this.applyPeerPresence(event),
      onPeerEvent: (event) => current() && this.handlePeerEvent(event),
      onSessionSuperseded: (event) => current() && this.handleSupersede(event),
    };
    link.connect(callbacks, options).then(
      () => {
        if (generation !== this.generation || this.suspended) {
          link.disconnect();
          if (this.link === link) this.link = null;
        }
      },
      (error: unknown) => {
        console.warn(DEVICE_SYNC_TAG + DEVICE_SYNC_LOG.connectFailed, describe(error));
        if (generation === this.generation && this.link === link) {
          this.link = null;
          DevicePresenceStore.setState({ connected: false });
        }
      },
    );
  }

  closeAccountRoom(): void {
    this.cancelReconnect();
    this.generation++;
    const link = this.link;
    this.link = null;
    try {
      link?.disconnect();
    } catch {
      // Already gone.
    }
  }

  /** Not signed in: nothing of the room stays. */
  resetRoom(): void {
    this.suspended = false;
    this.closeAccountRoom();
    DevicePresenceStore.setState({ ...INITIAL_DEVICE_PRESENCE });
  }

  suspendAccountRoom(): void {
    this.suspended = true;
    this.closeAccountRoom();
    DevicePresenceStore.setState({ connected: false });
  }

  resumeAccountRoom(): void {
    this.suspended = false;
    this.clearEviction();
    if (this.ports.professionalId() && !this.link) this.connectAccountRoom(this.nextGeneration());
  }

  reclaimAccountRoom(): void {
    this.suspended = false;
    this.clearEviction();
    if (!this.ports.professionalId()) return;
    this.closeAccountRoom();
    this.connectAccountRoom(this.generation);
  }

  sendPeerPayload(payload: PeerPayload): void {
    this.link?.sendRelay(serializePeerPayload(payload));
  }

  /**
   * Whether a relayed caret request from this page is due now: a paired phone while a host is
   * there, a browser while the desktop application is (a browser that is the host itself has
   * nobody to ask).
   */
  wantsCaretRequests(): boolean {
    const kind = this.ports.deviceKind();
    const state = DevicePresenceStore.getState();
    if (!state.connected || kind === "desktop") return false;
    if (kind === "mobile") return state.hostPresent && this.ports.hasPairingSession();
    return !isHostPage(kind, state);
  }

  requestCaret(): void {
    if (this.wantsCaretRequests()) this.sendPeerPayload({ kind: "caret_request" });
  }

  applyPeerPresence(event: PeerPresenceEvent): void {
    const kind = this.ports.deviceKind();
    const before = currentPresence();
    const after = this.setPresence(event);
    const host = isHostPage(kind, after);
    if (event.type === "peer_state") {
      if (host && event.roles.includes("mobile")) this.pushCaret();
      return;
    }
    if (event.type === "peer_disconnected") {
      DevicePresenceStore.setState({ superseded: false, supersededReason: null });
      if (before.hostPresent && !after.hostPresent) CaretContextStore.getState().markNotDetected();
      return;
    }
    if (event.role === "mobile" || event.role === "host") this.sendHostHello();
    const phoneArrives = event.role === "mobile" || event.device === "mobile";
    if (phoneArrives && !before.mobilePresent) {
      toast({
        title: DEVICE_SYNC_TEXTS.phoneConnectedTitle,
        description: DEVICE_SYNC_TEXTS.phoneConnectedBody,
      });
    }
    if (host && (phoneArrives || event.device === "web")) this.pushCaret();
    if (kind === "mobile" && !before.hostPresent && after.hostPresent) {
      toast(
        after.hostKind === "web"
          ? { title: DEVICE_SYNC_TEXTS.webHostTitle, description: DEVICE_SYNC_TEXTS.webHostBody }
          : { title: DEVICE_SYNC_TEXTS.hostTitle, description: DEVICE_SYNC_TEXTS.hostBody },
      );
    }
  }

  handlePeerEvent(event: PeerEvent): void {
    const payload = parsePeerPayload(event.payload);
    if (!payload) return;
    switch (payload.kind) {
      case "host_hello":
        this.setPresence({ type: "host_hello", device: payload.device });
        return;
      case "caret_context":
        CaretContextStore.getState().setContext(payload);
        return;
      case "caret_request":
        if (!this.caret || !isHostPage(this.ports.deviceKind(), currentPresence())) return;
        this.caret.noteRequest(event.fromRole);
        this.caret.pushKept();
        void this.caret.pushCaretContext();
        return;
    }
  }

  shouldIgnoreSupersede(event: SessionSupersededEvent): boolean {
    return (
      this.suspended ||
      this.ports.pageHidden() ||
      this.ports.dictating() ||
      (event.deviceInstance !== undefined && event.deviceInstance === this.ports.deviceInstance())
    );
  }

  handleSupersede(event: SessionSupersededEvent): void {
    if (this.shouldIgnoreSupersede(event)) {
      console.info(DEVICE_SYNC_TAG + DEVICE_SYNC_LOG.evictionIgnored(event.role), event.reason);
      return;
    }
    console.warn(DEVICE_SYNC_TAG + DEVICE_SYNC_LOG.superseded(event.role), event.reason);
    toast({
      title: DEVICE_SYNC_TEXTS.supersededTitle,
      description: event.reason,
      variant: "destructive",
    });
    this.closeAccountRoom();
    DevicePresenceStore.setState({
      ...INITIAL_DEVICE_PRESENCE,
      superseded: true,
      supersededReason: event.reason,
    });
  }

  private onReady(): void {
    const kind = this.ports.deviceKind();
    DevicePresenceStore.setState({ connected: true, superseded: false, supersededReason: null });
    const presence = this.setPresence({ type: "ready" });
    this.sendHostHello();
    if (isHostPage(kind, presence)) this.pushCaret();
    else if (kind === "web" || this.ports.hasPairingSession())
      this.sendPeerPayload({ kind: "caret_request" });
    console.info(DEVICE_SYNC_TAG + DEVICE_SYNC_LOG.ready(kind));
  }

  private onClosed(generation: number): void {
    this.link = null;
    DevicePresenceStore.setState({ connected: false });
    if (this.suspended || !this.mayReconnect()) return;
    this.cancelReconnect();
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      if (this.suspended || generation !== this.generation || !this.mayReconnect()) return;
      this.connectAccountRoom(generation);
    }, ROOM_TIMING.reconnectMs);
  }

  private mayReconnect(): boolean {
    return this.ports.professionalId() !== null && !DevicePresenceStore.getState().superseded;
  }

  private cancelReconnect(): void {
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
  }

  private clearEviction(): void {
    DevicePresenceStore.setState({ superseded: false, supersededReason: null });
  }

  private setPresence(input: PresenceInput) {
    const presence = nextPresence(currentPresence(), input, this.ports.deviceKind());
    DevicePresenceStore.setState(presence);
    return presence;
  }

  private sendHostHello(): void {
    const kind = this.ports.deviceKind();
    if (kind === "desktop" || kind === "web")
      this.sendPeerPayload({ kind: "host_hello", device: kind });
  }

  private pushCaret(): void {
    if (this.caret) void this.caret.pushCaretContext();
  }
}
