import { planRemoteActions } from "./plan";
import { runRemoteActions, type RemoteActionTargets, type RemoteRunState } from "./run";
import type { RemoteCommand, RemoteSession } from "./types";

export const REMOTE_DRAIN_PERIOD_MS = 300;

export interface RemoteDrainOptions {
  machineId: string;
  mailbox: { drain(machineId: string): Promise<RemoteCommand[]> };
  targets: RemoteActionTargets;
  isFocused: () => boolean;
  /** False while another program of the account took this page's place in the room. */
  canDrain: () => boolean;
  periodMs?: number;
}

/**
 * The computer's side of the mailbox: one drain at a time, its commands handled strictly in
 * order. A failure ends that drain only; the next one goes on with the session as it stood.
 */
export class RemoteDrainLoop {
  private timer: ReturnType<typeof setInterval> | null = null;
  private running = false;
  private session: RemoteSession | null = null;
  private readonly state: RemoteRunState = { activityId: null };

  constructor(private readonly options: RemoteDrainOptions) {}

  start(): void {
    if (this.timer !== null) return;
    void this.drainOnce();
    this.timer = setInterval(
      () => void this.drainOnce(),
      this.options.periodMs ?? REMOTE_DRAIN_PERIOD_MS,
    );
  }

  stop(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  currentSession(): RemoteSession | null {
    return this.session;
  }

  async drainOnce(): Promise<void> {
    // Undrained commands stay on the service for the program that holds the room.
    if (this.running || !this.options.canDrain()) return;
    this.running = true;
    try {
      const commands = await this.options.mailbox.drain(this.options.machineId);
      for (const command of commands) {
        const plan = planRemoteActions(command, {
          focused: this.options.isFocused(),
          session: this.session,
        });
        // Kept before the run, so that a later "stop" still clears what a failed step left.
        this.session = plan.session;
        await runRemoteActions(plan.actions, this.options.targets, this.state);
      }
    } catch {
      // The next drain goes on.
    } finally {
      this.running = false;
    }
  }
}
