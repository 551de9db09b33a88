// Row drag: a row pressed and moved past a small threshold follows the
// pointer as a ghost; a line shows the slot it drops into, Escape cancels.
import { computed, onBeforeUnmount, ref, type ComputedRef, type Ref } from 'vue'
import type { EditorAction } from '@/macros'
import type { RowEntry } from './useWindowedRows'

interface RowDrag {
  from: number
  startY: number
  y: number
  x: number
  moved: boolean
  tops: number[]
  bottom: number
  slot: number
  /** The visual index of the first drawn row when the drag began. */
  base: number
  ghostText: string
}
const DRAG_THRESHOLD = 5

/** The tops and centres of the drawn rows in `list`, and the bottom of the last. */
export function measureRows(list: HTMLElement | null): { tops: number[]; centres: number[]; bottom: number } {
  const els = list?.querySelectorAll<HTMLElement>('[data-test=action-row]') ?? []
  const tops: number[] = []
  const centres: number[] = []
  els.forEach((el) => {
    const r = el.getBoundingClientRect()
    tops.push(r.top)
    centres.push(r.top + r.height / 2)
  })
  const last = els.length ? els[els.length - 1].getBoundingClientRect().bottom : 0
  return { tops, centres, bottom: last }
}

/** The insertion slot for a pointer at `y`, from the row tops measured when the drag began. */
export function slotAt(y: number, tops: number[], bottom: number): number {
  if (tops.length === 0 || y < tops[0]) return 0
  for (let i = 0; i < tops.length; i++) {
    const next = i + 1 < tops.length ? tops[i + 1] : bottom
    if ((tops[i] + next) / 2 > y) return i
  }
  return tops.length
}

export interface RowDragOptions {
  listEl: Ref<HTMLElement | null>
  rows: ComputedRef<RowEntry[]>
  /** The drawn rows' range, so that slots count from the first drawn row. */
  range: ComputedRef<{ start: number; end: number }>
  /** No drag starts while this holds (read-only list, running macro). */
  blocked: () => boolean
  describe: (action: EditorAction) => string
  move: (from: number, to: number) => void
}

export function useRowDrag(options: RowDragOptions) {
  const { listEl } = options
  const drag = ref<RowDrag | null>(null)

  function startRowDrag(visual: number, event: PointerEvent) {
    if (options.blocked()) return
    event.preventDefault()
    const { tops, bottom } = measureRows(listEl.value)
    const action = options.rows.value[visual].action
    drag.value = {
      from: visual,
      startY: event.clientY,
      y: event.clientY,
      x: event.clientX,
      moved: false,
      tops,
      bottom,
      slot: visual,
      base: options.range.value.start,
      ghostText: options.describe(action),
    }
    window.addEventListener('pointermove', onRowDragMove)
    window.addEventListener('pointerup', onRowDragEnd)
    window.addEventListener('keydown', onRowDragKey, true)
  }
  function onRowDragMove(event: PointerEvent) {
    const d = drag.value
    if (!d) return
    d.y = event.clientY
    d.x = event.clientX
    if (!d.moved && Math.abs(event.clientY - d.startY) < DRAG_THRESHOLD) return
    d.moved = true
    d.slot = d.base + slotAt(event.clientY, d.tops, d.bottom)
  }
  function endRowDrag() {
    drag.value = null
    window.removeEventListener('pointermove', onRowDragMove)
    window.removeEventListener('pointerup', onRowDragEnd)
    window.removeEventListener('keydown', onRowDragKey, true)
  }
  function onRowDragEnd() {
    const d = drag.value
    endRowDrag()
    if (!d || !d.moved) return
    const to = d.slot > d.from ? d.slot - 1 : d.slot
    if (to !== d.from) options.move(d.from, to)
  }

  function onRowDragKey(event: KeyboardEvent) {
    if (event.key === 'Escape') {
      event.stopPropagation()
      endRowDrag()
    }
  }
  const slotLineTop = computed(() => {
    const d = drag.value
    if (!d?.moved || !listEl.value) return null
    const origin = listEl.value.getBoundingClientRect().top
    const local = d.slot - d.base
    const y = local < d.tops.length ? d.tops[local] : d.bottom
    return y - origin
  })

  onBeforeUnmount(endRowDrag)

  return { drag, startRowDrag, slotLineTop }
}
