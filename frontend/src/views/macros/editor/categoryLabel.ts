// The stored category of a new action: the catalogue label of its type in the
// page's language at the time it is added.
const display = import.meta.glob<{ getActionCategoryLabel?: (type: string) => string }>('../../../actionDisplay/index.ts', {
  eager: true,
})

export function categoryLabel(type: string): string {
  const label = Object.values(display)[0]?.getActionCategoryLabel
  return label ? label(type) : type
}
