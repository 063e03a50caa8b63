import { FloatingPlaceholder } from "./floating-placeholder";

// One module per window's page, so that each window's code carries its own page only.
export function OverlayPage() {
  return <FloatingPlaceholder label="Vantrel Orvane · superposition" />;
}
