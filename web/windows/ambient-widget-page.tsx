import { FloatingPlaceholder } from "./floating-placeholder";

export function AmbientWidgetPage() {
  return <FloatingPlaceholder label="Vantrel Orvane · consultation" />;
}
