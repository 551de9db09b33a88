// The stored category of a new action: the catalogue label of its type in the
// page's language at the time it is added.
import { getActionCategoryLabel } from '@/actionDisplay'

export function categoryLabel(type: string): string {
  return getActionCategoryLabel(type)
}
