import { useEffect, useRef, useState } from "react";
import { isDesktopShell } from "../shared/platform";
import { useSettingsStore, type DeviceButtonAction } from "../shared/settings";
import { Button, cn, Icon } from "../shared/ui";
import {
  EMPTY_SPEECHMIKE_DIAGNOSTICS,
  SPEECHMIKE_BROWSER_PRODUCT_ID,
  type SpeechMikeDiagnostics,
} from "./constants";
import {
  DEVICE_BUTTON_ACTION_LABELS,
  hexId,
  SPEECHMIKE_BUTTON_LABELS,
  SPEECHMIKE_PANE_TEXTS as T,
  speechMikeDiagnosticText,
} from "./pane-texts";
import { getSpeechMikeDriver, isSpeechMikeSupported } from "./speechmike-driver";
import { SpeechMikeStore, useSpeechMikeStore } from "./speechmike-store";

const COPIED_MS = 1500;
const DIAGNOSTIC_REFRESH_MS = 1000;
const WARNING_STATUSES = new Set(["wrong-mode", "permission", "connected-browser"]);

function statusLabel(status: string, model: string | null): string {
  switch (status) {
    case "connected":
      return model ?? T.connectedFallback;
    case "connected-browser":
      return T.browserMode;
    case "wrong-mode":
      return T.wrongMode;
    case "permission":
      return T.permission;
    default:
      return T.none;
  }
}

function statusDot(status: string): string {
  if (status === "connected") return "bg-success";
  return WARNING_STATUSES.has(status) ? "bg-warning" : "bg-muted-foreground/40";
}

function DiagnosticSummary({ diagnostics }: { diagnostics: SpeechMikeDiagnostics }) {
  const { opened, listening } = diagnostics;
  const others = listening.filter(
    (entry) => !opened || entry.usagePage !== opened.usagePage || entry.usage !== opened.usage,
  );
  return (
    <div className="rounded-phi-md border border-border bg-muted/40 p-phi-3 font-mono text-xs">
      <p>
        {T.vendorCollection}{" "}
        {opened
          ? `${hexId(opened.vendorId)}:${hexId(opened.productId)} · usage ${hexId(opened.usagePage)}/${opened.usage}`
          : T.none_}
      </p>
      {listening.length > 1 ? (
        <p>
          {T.listensToo}{" "}
          {others.map((entry) => `${hexId(entry.usagePage)}/${entry.usage}`).join(", ")}
        </p>
      ) : null}
      <p>
        {T.reportsReceived} <strong>{diagnostics.reportsReceived}</strong>
      </p>
      <p>
        {T.lastReport}
        {diagnostics.lastReportHex ?? "—"}
        {diagnostics.lastReportSource ? ` (${diagnostics.lastReportSource})` : ""}
      </p>
      {diagnostics.lastSwitch ? (
        <p>
          {T.lastSwitch}
          {diagnostics.lastSwitch}
        </p>
      ) : null}
    </div>
  );
}

function DeviceList({ diagnostics }: { diagnostics: SpeechMikeDiagnostics }) {
  return (
    <div className="max-h-48 overflow-y-auto rounded-phi-md border border-border bg-muted/40 p-phi-3 font-mono text-xs">
      {diagnostics.devices.length === 0 ? (
        <p>{T.noDevice}</p>
      ) : (
        <ul className="grid gap-2">
          {diagnostics.devices.map((device, index) => (
            <li key={index}>
              <p className="flex items-center gap-2">
                <span
                  className={cn(
                    "inline-block h-2 w-2 rounded-full",
                    device.supported ? "bg-success" : "bg-warning",
                  )}
                />
                {`${hexId(device.vendorId)}:${hexId(device.productId)} · usage ${hexId(device.usagePage)}/${device.usage}`}
                {device.product ? ` · « ${device.product} »` : ""}
              </p>
              <p className="text-muted-foreground">{device.reason}</p>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

/** The settings pane "speechmike": the dictaphone's state, its button map and its diagnostic. */
export function SpeechMikePane() {
  const { status, connected, model, message, productId } = useSpeechMikeStore();
  const deviceButtons = useSettingsStore((s) => s.deviceButtons);
  const setDeviceButton = useSettingsStore((s) => s.setDeviceButton);
  const resetDeviceButtons = useSettingsStore((s) => s.resetDeviceButtons);
  const [connecting, setConnecting] = useState(false);
  const [switching, setSwitching] = useState(false);
  const [diagnosticOpen, setDiagnosticOpen] = useState(false);
  const [diagnostics, setDiagnostics] = useState<SpeechMikeDiagnostics>(
    EMPTY_SPEECHMIKE_DIAGNOSTICS,
  );
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const desktop = isDesktopShell();
  const supported = isSpeechMikeSupported();
  const showConnect = !desktop && supported;

  useEffect(() => {
    if (!diagnosticOpen) return;
    let live = true;
    const load = () => {
      getSpeechMikeDriver()
        .getDiagnostics()
        .then(
          (next) => {
            if (live) setDiagnostics(next);
          },
          (error: unknown) => console.error("[speechmike] diagnostic échoué", error),
        );
    };
    load();
    const timer = setInterval(load, DIAGNOSTIC_REFRESH_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [diagnosticOpen, status]);

  useEffect(
    () => () => {
      if (copiedTimer.current) clearTimeout(copiedTimer.current);
    },
    [],
  );

  const connect = async () => {
    setConnecting(true);
    try {
      SpeechMikeStore.getState().setDetection(
        await getSpeechMikeDriver().start({ interactive: true }),
      );
    } catch (error) {
      console.error("[speechmike] connexion manuelle échouée", error);
    } finally {
      setConnecting(false);
    }
  };

  const switchToHid = async () => {
    setSwitching(true);
    try {
      await getSpeechMikeDriver().switchToHidMode();
    } catch (error) {
      console.error("[speechmike] bascule en mode HID échouée", error);
    } finally {
      setSwitching(false);
    }
  };

  const refresh = async () => {
    try {
      setDiagnostics(await getSpeechMikeDriver().getDiagnostics());
    } catch (error) {
      console.error("[speechmike] diagnostic échoué", error);
    }
  };

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(speechMikeDiagnosticText(status, diagnostics, desktop));
      setCopied(true);
      if (copiedTimer.current) clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
    } catch (error) {
      console.error("[speechmike] copie du diagnostic échouée", error);
    }
  };

  return (
    <div className="flex flex-col gap-phi-4">
      <div className="flex items-center justify-between gap-phi-3">
        <h3 className="flex items-center gap-2 font-semibold">
          <Icon icon="fa-duotone fa-solid fa-plug" />
          {T.heading}
        </h3>
        {connected ? (
          <Button variant="ghost" size="sm" onClick={resetDeviceButtons}>
            <Icon icon="fa-duotone fa-solid fa-rotate-left" className="mr-2" />
            {T.reset}
          </Button>
        ) : null}
      </div>

      <div className="flex items-center gap-phi-3">
        <span
          data-testid="speechmike-status-dot"
          className={cn("inline-block h-2.5 w-2.5 shrink-0 rounded-full", statusDot(status))}
        />
        <span className="flex-1 text-sm">{statusLabel(status, model)}</span>
        {showConnect ? (
          <Button variant="outline" size="sm" disabled={connecting} onClick={() => void connect()}>
            {connecting ? T.connecting : connected ? T.reconnect : T.connect}
          </Button>
        ) : null}
      </div>

      {message && WARNING_STATUSES.has(status) ? (
        <div className="flex gap-2 rounded-phi-md border border-warning/40 bg-warning/10 p-phi-3 text-sm text-warning">
          <Icon
            icon={
              status === "permission"
                ? "fa-duotone fa-solid fa-lock"
                : "fa-duotone fa-solid fa-triangle-exclamation"
            }
            className="mt-0.5"
          />
          <p>{message}</p>
        </div>
      ) : null}

      {connected && productId === SPEECHMIKE_BROWSER_PRODUCT_ID ? (
        <div className="flex flex-col gap-2 rounded-phi-md border border-border p-phi-3 text-sm">
          <p>{T.hidModeNotice}</p>
          <div>
            <Button
              variant="outline"
              size="sm"
              disabled={switching}
              onClick={() => void switchToHid()}
            >
              <Icon icon="fa-duotone fa-solid fa-arrows-rotate" className="mr-2" />
              {switching ? T.switching : T.switchToHid}
            </Button>
          </div>
        </div>
      ) : null}

      {!desktop && !supported ? (
        <p className="text-sm text-muted-foreground">{T.needsWebHid}</p>
      ) : null}
      {desktop && status === "none" ? (
        <p className="text-sm text-muted-foreground">{T.autoDetection}</p>
      ) : null}

      {connected ? (
        <table className="w-full text-sm">
          <tbody>
            {SPEECHMIKE_BUTTON_LABELS.map(([button, label]) => (
              <tr key={button} className="border-b border-border last:border-0">
                <td className="py-1.5 pr-phi-3">
                  <label htmlFor={`speechmike-button-${button}`}>{label}</label>
                </td>
                <td className="py-1.5">
                  <select
                    id={`speechmike-button-${button}`}
                    className="w-full rounded-phi-md border border-border bg-background px-2 py-1"
                    value={deviceButtons[button]}
                    onChange={(event) =>
                      setDeviceButton(button, event.target.value as DeviceButtonAction)
                    }
                  >
                    {DEVICE_BUTTON_ACTION_LABELS.map(([action, actionLabel]) => (
                      <option key={action} value={action}>
                        {actionLabel}
                      </option>
                    ))}
                  </select>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}

      <div className="flex flex-col gap-phi-3">
        <Button
          variant="link"
          className="justify-start px-0"
          aria-expanded={diagnosticOpen}
          onClick={() => setDiagnosticOpen((open) => !open)}
        >
          <Icon icon="fa-duotone fa-solid fa-stethoscope" className="mr-2" />
          {diagnosticOpen ? T.hideDiagnostic : T.showDiagnostic}
        </Button>
        {diagnosticOpen ? (
          <>
            <p className="text-xs text-muted-foreground">
              {T.diagnosticHelp}
              {desktop ? "" : T.diagnosticHelpWeb}
            </p>
            <Button variant="outline" className="w-full" onClick={() => void copy()}>
              <Icon icon="fa-duotone fa-solid fa-copy" className="mr-2" />
              {copied ? T.copiedFull : T.copyFull}
            </Button>
            <DiagnosticSummary diagnostics={diagnostics} />
            <DeviceList diagnostics={diagnostics} />
            <div className="flex gap-2">
              <Button variant="outline" size="sm" onClick={() => void refresh()}>
                <Icon icon="fa-duotone fa-solid fa-arrows-rotate" className="mr-2" />
                {T.refresh}
              </Button>
              <Button variant="outline" size="sm" onClick={() => void copy()}>
                <Icon icon="fa-duotone fa-solid fa-copy" className="mr-2" />
                {copied ? T.copied : T.copy}
              </Button>
            </div>
          </>
        ) : null}
      </div>
    </div>
  );
}
