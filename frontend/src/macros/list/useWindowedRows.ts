// Long lists: only the rows near the view are in the document. Each row with
// the delay bar above it is one unit; units keep their measured height (an
// estimate until drawn) so the spacers hold the scroll length.
import { computed, onBeforeUnmount, onMounted, onUpdated, ref, shallowRef, type ComputedRef, type Ref } from 'vue'
import type { EditorAction } from '@/macros'

export interface RowEntry {
  action: EditorAction
  index: number
  visual: number
  /** The first delay of the gap before this row. */
  delayBefore: { item: EditorAction; index: number } | null
}

const WINDOW_FROM = 150
const UNIT_ESTIMATE = 44
const DELAY_BAR = 8
const OVERSCAN_PX = 600
// Rows are drawn in small steps: each step mounts only the row or two that
// came into the overscan, so no single frame pays for many new rows at once.
const WINDOW_STEP = 2

export interface WindowedRows {
  /** The drawn rows: the visual index of the first and one past the last. */
  range: ComputedRef<{ start: number; end: number }>
  shownRows: ComputedRef<RowEntry[]>
  spacerTop: ComputedRef<number>
  spacerBottom: ComputedRef<number>
}

/** The window over `rows` drawn inside `listEl`, following the scroll of its nearest scrolling parent. */
export function useWindowedRows(rows: ComputedRef<RowEntry[]>, listEl: Ref<HTMLElement | null>): WindowedRows {
  // The view's top relative to the list's top, and its height; read once a frame at most.
  const viewTop = ref(0)
  const viewHeight = ref(typeof window === 'undefined' ? 800 : window.innerHeight)
  const measured = shallowRef(new Map<string, number>())
  let scroller: HTMLElement | null = null
  let frame = 0

  const windowed = computed(() => rows.value.length > WINDOW_FROM)
  // Rows not drawn yet are taken to be as tall as the drawn ones are on average,
  // so the window does not draw far more rows than fit in it.
  const estimate = computed(() => {
    const sizes = measured.value
    if (sizes.size === 0) return UNIT_ESTIMATE
    let total = 0
    for (const h of sizes.values()) total += h
    return total / sizes.size
  })
  const offsets = computed(() => {
    const out = new Array<number>(rows.value.length + 1)
    const sizes = measured.value
    const guess = estimate.value
    out[0] = 0
    rows.value.forEach((row, i) => {
      const h = sizes.get(row.action.id) ?? guess + (sizes.size === 0 && row.delayBefore ? DELAY_BAR : 0)
      out[i + 1] = out[i] + h
    })
    return out
  })
  function firstAtOrAfter(y: number): number {
    const o = offsets.value
    let lo = 0
    let hi = rows.value.length
    while (lo < hi) {
      const mid = (lo + hi) >> 1
      if (o[mid + 1] <= y) lo = mid + 1
      else hi = mid
    }
    return lo
  }
  // The same object while the window stays put, so that scrolling within a
  // step touches nothing that the template reads.
  const range = computed<{ start: number; end: number }>((previous) => {
    let start = 0
    let end = rows.value.length
    if (windowed.value) {
      const top = viewTop.value - OVERSCAN_PX
      const bottom = viewTop.value + viewHeight.value + OVERSCAN_PX
      // In steps of a few rows, so that scrolling redraws the list now and then rather than every frame.
      start = Math.floor(firstAtOrAfter(Math.max(0, top)) / WINDOW_STEP) * WINDOW_STEP
      end = Math.max(
        start,
        Math.min(rows.value.length, Math.ceil((firstAtOrAfter(Math.max(0, bottom)) + 1) / WINDOW_STEP) * WINDOW_STEP),
      )
    }
    return previous && previous.start === start && previous.end === end ? previous : { start, end }
  })
  const shownRows = computed(() => (windowed.value ? rows.value.slice(range.value.start, range.value.end) : rows.value))
  const spacerTop = computed(() => (windowed.value ? offsets.value[range.value.start] : 0))
  const spacerBottom = computed(() =>
    windowed.value ? offsets.value[rows.value.length] - offsets.value[range.value.end] : 0,
  )

  function findScroller(el: HTMLElement | null): HTMLElement | null {
    for (let p = el?.parentElement ?? null; p; p = p.parentElement) {
      const style = getComputedStyle(p)
      if (/(auto|scroll)/.test(style.overflowY)) return p
    }
    return null
  }
  function readViewport() {
    frame = 0
    const el = listEl.value
    if (!el) return
    const boxTop = scroller ? scroller.getBoundingClientRect().top : 0
    viewTop.value = boxTop - el.getBoundingClientRect().top
    viewHeight.value = scroller ? scroller.clientHeight : window.innerHeight
  }
  function onScroll() {
    if (!frame) frame = requestAnimationFrame(readViewport)
  }

  // Heights come from a resize observer: it reports after the browser's own
  // layout, where reading each row's height after every update would force one.
  let sizes: ResizeObserver | null = null
  const observedUnits = new Set<Element>()
  function recordSizes(entries: ResizeObserverEntry[]) {
    let next: Map<string, number> | null = null
    for (const entry of entries) {
      const el = entry.target as HTMLElement
      const id = el.dataset.unit
      if (!id || !el.isConnected) continue
      const h = entry.borderBoxSize?.[0]?.blockSize ?? el.offsetHeight
      if (h > 0 && (next ?? measured.value).get(id) !== h) {
        next ??= new Map(measured.value)
        next.set(id, h)
      }
    }
    if (next) measured.value = next
  }
  function measureUnits() {
    if (!windowed.value || !listEl.value) return
    const units = listEl.value.querySelectorAll<HTMLElement>('[data-unit]')
    if (!sizes) {
      // Without an observer the heights are read here.
      recordSizes([...units].map((target) => ({ target }) as unknown as ResizeObserverEntry))
      return
    }
    const present = new Set<Element>(units)
    for (const el of observedUnits) {
      if (!present.has(el)) {
        sizes.unobserve(el)
        observedUnits.delete(el)
      }
    }
    for (const el of units) {
      if (!observedUnits.has(el)) {
        sizes.observe(el)
        observedUnits.add(el)
      }
    }
  }
  onMounted(() => {
    scroller = findScroller(listEl.value)
    ;(scroller ?? window).addEventListener('scroll', onScroll, { passive: true })
    window.addEventListener('resize', onScroll)
    if (typeof ResizeObserver !== 'undefined') sizes = new ResizeObserver(recordSizes)
    readViewport()
    measureUnits()
  })
  onUpdated(measureUnits)
  onBeforeUnmount(() => {
    cancelAnimationFrame(frame)
    sizes?.disconnect()
    observedUnits.clear()
    ;(scroller ?? window).removeEventListener('scroll', onScroll)
    window.removeEventListener('resize', onScroll)
  })

  return { range, shownRows, spacerTop, spacerBottom }
}
