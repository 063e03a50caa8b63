/** The ambient consultation's toggle: nothing until the consultation lands. */
export function useAmbientConsultation(): { toggle: () => void } {
  return AMBIENT;
}
const AMBIENT = { toggle: () => undefined };
