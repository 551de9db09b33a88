// Delays: edit and drag. A press on a delay label is a click, which opens the
// editor, unless the pointer is held for HOLD_MS and then moves: that drags
// the delay. The press itself changes nothing on screen, and the hold alone
// decides nothing: on a busy page the release can be handled after the hold
// time although the user let go at once, and a slow click without a move is
// still a click.
import { computed, onBeforeUnmount, ref, type ComputedRef, type Ref } from 'vue'
import type { EditorAction } from '@/macros'
import { delayDestination, delayValue } from './listEdits'
import type { DelayValue } from './delayUnits'
import { measureRows } from './useRowDrag'

const HOLD_MS = 150
const DELAY_DRAG_PX = 3

interface DelayDrag {
  id: string
  index: number
  gap: number
  moved: boolean
  y: number
  targetGap: number
  centres: number[]
  base: number
}
interface DelayPress {
  gap: number
  id: string
  index: number
  x: number
  y: number
  held: boolean
  base: number
}

/** The gap nearest to `y` among the row centres measured when the drag began. */
export function gapAt(y: number, centres: number[]): number {
  if (centres.length === 0) return 0
  let nearest = 0
  for (let i = 1; i < centres.length; i++) if (Math.abs(centres[i] - y) < Math.abs(centres[nearest] - y)) nearest = i
  return y < centres[nearest] ? nearest : nearest + 1
}

export interface DelayDragOptions {
  listEl: Ref<HTMLElement | null>
  actions: () => EditorAction[]
  /** The drawn rows' range, so that gaps count from the first drawn row. */
  range: ComputedRef<{ start: number; end: number }>
  /** The first delay of a gap, if it has one. */
  gapDelay: (gap: number) => { item: EditorAction; index: number } | null
  move: (from: number, to: number) => void
  update: (action: EditorAction) => void
  remove: (id: string) => void
}

export function useDelayDrag(options: DelayDragOptions) {
  const { listEl } = options
  const editing = ref<{ id: string; value: DelayValue; position: { x: number; y: number } } | null>(null)
  const delayDrag = ref<DelayDrag | null>(null)
  let delayPress: DelayPress | null = null
  let holdTimer: ReturnType<typeof setTimeout> | undefined

  function onDelayPointerDown(gap: number, event: PointerEvent) {
    const delay = options.gapDelay(gap)
    if (!delay || event.button !== 0) return
    event.preventDefault()
    event.stopPropagation()
    delayPress = {
      gap,
      id: delay.item.id,
      index: delay.index,
      x: event.clientX,
      y: event.clientY,
      held: false,
      base: options.range.value.start,
    }
    clearTimeout(holdTimer)
    holdTimer = setTimeout(() => {
      if (delayPress) delayPress.held = true
    }, HOLD_MS)
    window.addEventListener('pointermove', onDelayMove)
    window.addEventListener('pointerup', onDelayUp)
  }
  function onDelayMove(event: PointerEvent) {
    const press = delayPress
    if (!press) return
    if (!delayDrag.value) {
      if (!press.held || Math.hypot(event.clientX - press.x, event.clientY - press.y) < DELAY_DRAG_PX) return
      delayDrag.value = {
        id: press.id,
        index: press.index,
        gap: press.gap,
        moved: true,
        y: press.y,
        targetGap: press.gap,
        centres: measureRows(listEl.value).centres,
        base: press.base,
      }
    }
    const d = delayDrag.value
    const box = listEl.value?.getBoundingClientRect()
    d.y = box ? Math.min(Math.max(event.clientY, box.top), box.bottom) : event.clientY
    d.targetGap = d.base + gapAt(d.y, d.centres)
  }
  function endDelayPress() {
    clearTimeout(holdTimer)
    window.removeEventListener('pointermove', onDelayMove)
    window.removeEventListener('pointerup', onDelayUp)
    delayPress = null
  }
  function onDelayUp(event: PointerEvent) {
    const press = delayPress
    endDelayPress()
    const d = delayDrag.value
    delayDrag.value = null
    if (!press) return
    if (!d) {
      const item = options.actions()[press.index]
      if (item)
        editing.value = { id: item.id, value: delayValue(item), position: { x: event.clientX, y: event.clientY } }
      return
    }
    if (d.targetGap === d.gap) return
    options.move(d.index, delayDestination(options.actions(), d.targetGap))
  }
  function saveDelay(value: { duration: number; unit: 'ms' }) {
    const item = editing.value && options.actions().find((a) => a.id === editing.value?.id)
    if (!item) return
    options.update({ ...item, parameters: { ...item.parameters, duration: value.duration, unit: value.unit } })
  }
  function removeEditedDelay() {
    const id = editing.value?.id
    editing.value = null
    if (id) options.remove(id)
  }
  const delayDropTop = computed(() => {
    const d = delayDrag.value
    if (!d?.moved || !listEl.value) return null
    const els = listEl.value.querySelectorAll<HTMLElement>('[data-test=action-row]')
    const origin = listEl.value.getBoundingClientRect().top
    if (els.length === 0) return 0
    const local = d.targetGap - d.base
    const el = local < els.length ? els[Math.max(0, local)] : els[els.length - 1]
    const r = el.getBoundingClientRect()
    return (local < els.length ? r.top : r.bottom) - origin
  })

  onBeforeUnmount(endDelayPress)

  return { editing, delayDrag, onDelayPointerDown, saveDelay, removeEditedDelay, delayDropTop }
}
