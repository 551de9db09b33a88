// The radial catalogue of action types: opened from the add button below the
// list, between two rows, or on a row to change its type; the chosen entry is
// added (or applied) in the mode it was opened with.
import { reactive } from 'vue'
import { buildActionCatalogue, type CatalogueEntry } from './catalogue'
import type { CatalogueMode } from './editorOps'

type Point = { x: number; y: number }

export function useCatalogueMenu(choose: (entry: CatalogueEntry, mode: CatalogueMode) => void) {
  const catalogue = reactive<{ open: boolean; anchor: Point; mode: CatalogueMode }>({
    open: false,
    anchor: { x: 0, y: 0 },
    mode: { kind: 'append' },
  })
  const segments = buildActionCatalogue()

  function openCatalogue(anchor: Point, mode: CatalogueMode): void {
    catalogue.anchor = anchor
    catalogue.mode = mode
    catalogue.open = true
  }

  function centreOf(event: MouseEvent): Point {
    const box = (event.currentTarget as HTMLElement).getBoundingClientRect()
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 }
  }

  function onSegment(entry: CatalogueEntry): void {
    choose(entry, catalogue.mode)
  }

  function onAddActionRow(event: MouseEvent): void {
    openCatalogue(centreOf(event), { kind: 'append' })
  }

  function onAddBetween(slot: number, point: Point): void {
    openCatalogue(point, { kind: 'insert', slot })
  }

  function onChangeType(actionId: string, point: Point): void {
    openCatalogue(point, { kind: 'change-type', actionId })
  }

  return { catalogue, segments, onSegment, onAddActionRow, onAddBetween, onChangeType }
}
