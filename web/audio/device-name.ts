// The microphone setting holds the web view's device identifier, but the native capture picks
// its device by name. Sending the identifier would match nothing and silently record the
// default microphone instead of the one the user chose, so the native path sends the chosen
// device's label.

const DEFAULT_IDS = new Set(["", "default", "communications"]);

/** Whether the microphone setting names an input other than the default one. */
export const choosesMicrophone = (deviceId?: string | null): deviceId is string =>
  !!deviceId && !DEFAULT_IDS.has(deviceId);

/**
 * The label of the chosen input, or null for the default microphone. The engine gives labels
 * only once the page has asked for a microphone (the microphone list does).
 */
export async function nativeDeviceName(deviceId?: string | null): Promise<string | null> {
  if (!choosesMicrophone(deviceId)) return null;
  const media = typeof navigator !== "undefined" ? navigator.mediaDevices : undefined;
  if (!media?.enumerateDevices) return null;
  try {
    const devices = await media.enumerateDevices();
    const chosen = devices.find((d) => d.kind === "audioinput" && d.deviceId === deviceId);
    const label = chosen?.label.trim();
    if (label) return label;
  } catch {
    // No list: fall through to the default microphone.
  }
  console.warn(
    "[audio] micro choisi introuvable dans la liste, micro par défaut pour la capture native",
  );
  return null;
}
