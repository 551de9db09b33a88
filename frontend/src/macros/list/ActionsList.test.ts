import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { autoUnmount } from '@/testing/autoUnmount'
import { defineComponent, h, nextTick, ref } from 'vue'
import { i18n } from '@/i18n'
import type { EditorAction } from '@/macros'
import ActionsList from './ActionsList.vue'
import ActionRepeatInput from './ActionRepeatInput.vue'
import { readRepeatSettings } from './repeatSettings'
import { createListEditing } from './listEditing'
import DelayChoiceModal from './DelayChoiceModal.vue'

const global = { plugins: [i18n] }
beforeEach(() => {
  i18n.global.locale.value = 'fr'
})
afterEach(() => {
  document.body.innerHTML = ''
  vi.useRealTimers()
})
// Registered last so that it runs first: a list left mounted would answer the next test's events.
autoUnmount()

const click = (id: string, extra: Partial<EditorAction> = {}): EditorAction => ({
  id,
  type: 'left-click',
  parameters: { button: 'left', clickType: 'simple', clickPhase: 'complete', x: 1, y: 2 },
  ...extra,
})
const delay = (id: string, duration: number): EditorAction => ({
  id,
  type: 'delay',
  parameters: { duration, unit: 'ms' },
  repeat: 1,
})

// jsdom has no PointerEvent; the list reads only the mouse fields.
const pointer = (type: string, init: MouseEventInit) => new MouseEvent(type, init)

function mountList(actions: EditorAction[], props: Record<string, unknown> = {}) {
  return mount(ActionsList, { props: { actions, ...props }, global, attachTo: document.body })
}

// Rows stacked 50 px apart from y = 100, as a browser would lay them out.
function layRows(wrapper: ReturnType<typeof mountList>) {
  wrapper.findAll('[data-test=action-row]').forEach((row, i) => {
    row.element.getBoundingClientRect = () =>
      ({
        top: 100 + i * 50,
        bottom: 150 + i * 50,
        height: 50,
        left: 0,
        right: 500,
        width: 500,
        x: 0,
        y: 100 + i * 50,
        toJSON: () => ({}),
      }) as DOMRect
  })
}

describe('ActionsList', () => {
  it('draws the rows without the delays and shows each delay between its rows', () => {
    const w = mountList([
      delay('d0', 50),
      click('a'),
      delay('d1', 1500),
      delay('d2', 10),
      click('b'),
      delay('d3', 60000),
    ])
    expect(w.findAll('[data-test=action-row]').map((r) => r.attributes('data-action-id'))).toEqual(['a', 'b'])
    expect(w.findAll('[data-test=delay-label]').map((l) => l.text())).toEqual(['50ms', '2s', '1m'])
  })

  it('adds a delay right after the row above a gap and an action at the gap', async () => {
    const w = mountList([click('a'), click('b')])
    await w.findAll('.al-row-slot')[0].trigger('mouseenter')
    await w.find('[data-test=gap-button-bottom] [data-test=gap-plus]').trigger('click')
    await w.find('[data-test=gap-button-bottom] [data-test=gap-delay]').trigger('click')
    const [added, index] = w.emitted('add-action')![0] as [EditorAction, number]
    expect(added).toMatchObject({ type: 'delay', parameters: { duration: 100, unit: 'ms' }, repeat: 1 })
    expect(index).toBe(1)
    await w.find('[data-test=gap-button-top] [data-test=gap-plus]').trigger('click')
    await w.find('[data-test=gap-button-top] [data-test=gap-action]').trigger('click')
    expect(w.emitted('add-action-between')![0][0]).toBe(-1)
  })

  it.each([
    [0, 260, 2],
    [2, 90, 0],
    [1, 180, 1],
    [0, 400, 2],
  ])('drags row %i to a pointer at %i px and asks to move it to %i', async (from, y, to) => {
    const w = mountList([click('a'), click('b'), click('c')])
    layRows(w)
    const grip = w.findAll('[data-test=row-grip]')[from]
    await grip.trigger('pointerdown', { button: 0, clientY: 125 + from * 50, clientX: 5 })
    window.dispatchEvent(pointer('pointermove', { clientY: y, clientX: 5 }))
    await nextTick()
    window.dispatchEvent(pointer('pointerup', { clientY: y }))
    const moves = w.emitted('move-action') ?? []
    expect(moves).toEqual(to === from ? [] : [[from, to]])
  })

  it('does not move before the pointer has travelled 5 px, and Escape cancels', async () => {
    const w = mountList([click('a'), click('b')])
    layRows(w)
    await w.findAll('[data-test=row-grip]')[0].trigger('pointerdown', { button: 0, clientY: 125 })
    window.dispatchEvent(pointer('pointermove', { clientY: 129 }))
    window.dispatchEvent(pointer('pointerup', { clientY: 129 }))
    await w.findAll('[data-test=row-grip]')[0].trigger('pointerdown', { button: 0, clientY: 125 })
    window.dispatchEvent(pointer('pointermove', { clientY: 300 }))
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    window.dispatchEvent(pointer('pointerup', { clientY: 300 }))
    expect(w.emitted('move-action')).toBeUndefined()
  })

  it('ignores row requests while read-only but keeps the gap controls', async () => {
    const w = mountList([click('a'), delay('d', 100), click('b')], { readOnly: true })
    await w.findAll('[data-test=row-more]')[0].trigger('mouseenter')
    expect(document.querySelector('[data-test=row-menu]')).toBeNull()
    await w.findAll('[data-test=row-grip]')[0].trigger('pointerdown', { button: 0, clientY: 0 })
    window.dispatchEvent(pointer('pointermove', { clientY: 300 }))
    window.dispatchEvent(pointer('pointerup', { clientY: 300 }))
    expect(w.emitted('move-action')).toBeUndefined()
    await w.find('.al-bar').trigger('click')
    expect(w.emitted('delete-action')).toEqual([['d']])
  })

  describe('the "more actions" menu', () => {
    const rowMenu = () => document.querySelector('[data-test=row-menu]')
    function realClick(target: Element, x = 5, y = 5) {
      const at = { button: 0, clientX: x, clientY: y, bubbles: true, cancelable: true }
      for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click'])
        target.dispatchEvent(pointer(type, at))
    }
    it.each([
      ['a click elsewhere', () => realClick(document.body, 600, 500)],
      ['Escape', () => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))],
    ])('closes on %s', async (_, act) => {
      const w = mountList([click('a'), click('b')])
      await w.findAll('[data-test=row-more]')[0].trigger('click')
      expect(rowMenu()).not.toBeNull()
      act()
      await nextTick()
      expect(rowMenu()).toBeNull()
    })
    it('stays closed after Delete, when the next row slides under the pointer, until the pointer moves', async () => {
      const w = mountList([click('a'), click('b'), click('c')])
      await w.findAll('[data-test=row-more]')[0].trigger('mouseenter')
      realClick(document.querySelector('[data-test=menu-delete]')!, 700, 300)
      await nextTick()
      expect(w.emitted('delete-action')).toEqual([['a']])
      expect(rowMenu()).toBeNull()
      await w.setProps({ actions: [click('b'), click('c')] })
      // The browser reports the pointer entering the button that slid under it.
      await w.findAll('[data-test=row-more]')[1].trigger('mouseenter')
      expect(rowMenu()).toBeNull()
      document.dispatchEvent(pointer('mousemove', { clientX: 700, clientY: 300, bubbles: true }))
      await w.findAll('[data-test=row-more]')[1].trigger('mouseenter')
      expect(rowMenu()).toBeNull()
      document.dispatchEvent(pointer('mousemove', { clientX: 720, clientY: 310, bubbles: true }))
      await w.findAll('[data-test=row-more]')[1].trigger('mouseenter')
      expect(rowMenu()).not.toBeNull()
    })
  })

  it('duplicates from the hover menu directly after the row, before its delay', async () => {
    const w = mountList([click('a'), delay('d', 100), click('b')])
    await w.findAll('[data-test=row-more]')[0].trigger('mouseenter')
    ;(document.querySelector('[data-test=menu-duplicate]') as HTMLElement).click()
    const [copy, index] = w.emitted('add-action')![0] as [EditorAction, number]
    expect(index).toBe(1)
    expect(copy.id).not.toBe('a')
    expect(copy.parameters).toEqual(click('a').parameters)
  })

  it('a short press on a delay label opens its editor and a change saves the total in ms', async () => {
    const w = mountList([click('a'), delay('d', 1500), click('b')])
    await w.find('[data-test=delay-label]').trigger('pointerdown', { button: 0, clientX: 10, clientY: 10 })
    window.dispatchEvent(pointer('pointerup', { clientX: 10, clientY: 10 }))
    await flushPromises()
    const seconds = document.querySelector('[data-test=delay-seconds]') as HTMLInputElement
    expect(seconds.value).toBe('1')
    const minutes = document.querySelector('[data-test=delay-minutes]') as HTMLInputElement
    minutes.value = '1'
    minutes.dispatchEvent(new Event('input'))
    expect(w.emitted('update-action')!.at(-1)![0]).toMatchObject({
      id: 'd',
      parameters: { duration: 61500, unit: 'ms' },
    })
  })

  // A real click: pointerdown, mousedown, pointerup, mouseup, click. On a busy page the
  // release may be handled after the hold time although the user let go at once.
  async function clickLabel(label: Element, handledAfterMs: number) {
    const at = { button: 0, clientX: 900, clientY: 40, bubbles: true, cancelable: true }
    label.dispatchEvent(pointer('pointerdown', at))
    label.dispatchEvent(pointer('mousedown', at))
    vi.advanceTimersByTime(handledAfterMs)
    await nextTick()
    label.dispatchEvent(pointer('pointerup', at))
    label.dispatchEvent(pointer('mouseup', at))
    label.dispatchEvent(pointer('click', at))
    await flushPromises()
  }
  it.each([
    ['between two rows', 0, 0],
    ['between two rows', 0, 200],
    ['after the last row', 1, 0],
    ['after the last row', 1, 200],
  ])(
    'a click on the label of a delay %s (label %i) opens its editor, its release handled after %i ms',
    async (_, which, after) => {
      vi.useFakeTimers()
      const w = mountList([click('a'), delay('d1', 100), click('b'), delay('d2', 100)])
      await clickLabel(w.findAll('[data-test=delay-label]')[which].element, after)
      expect(document.querySelector('[data-test=delay-menu]')).not.toBeNull()
      expect((document.querySelector('[data-test=delay-milliseconds]') as HTMLInputElement).value).toBe('100')
      vi.advanceTimersByTime(10)
      // The click that ends the gesture leaves the editor open.
      expect(document.querySelector('[data-test=delay-menu]')).not.toBeNull()
      expect(w.emitted('move-delay')).toBeUndefined()
    },
  )

  it('a delay held and then moved is dragged to the gap nearest the pointer', async () => {
    vi.useFakeTimers()
    const w = mountList([click('a'), delay('d1', 100), click('b'), click('c')])
    w.findAll('[data-test=action-row]').forEach((row, i) => {
      row.element.getBoundingClientRect = () =>
        ({ top: i * 50, height: 40, bottom: i * 50 + 40, left: 0, right: 800, width: 800 }) as DOMRect
    })
    w.find('.al-rows').element.getBoundingClientRect = () =>
      ({ top: 0, bottom: 200, height: 200, left: 0, right: 860, width: 860 }) as DOMRect
    const label = w.find('[data-test=delay-label]').element
    label.dispatchEvent(pointer('pointerdown', { button: 0, clientX: 900, clientY: 45, bubbles: true }))
    // Moving before the hold time drags nothing.
    window.dispatchEvent(pointer('pointermove', { clientX: 900, clientY: 60 }))
    await nextTick()
    expect(w.find('.al-gap.dragging').exists()).toBe(false)
    vi.advanceTimersByTime(150)
    window.dispatchEvent(pointer('pointermove', { clientX: 900, clientY: 130 }))
    await nextTick()
    expect(w.find('.al-gap.dragging').exists()).toBe(true)
    window.dispatchEvent(pointer('pointerup', { clientX: 900, clientY: 130 }))
    await flushPromises()
    expect(w.emitted('move-delay')).toEqual([[1, 4]])
    expect(document.querySelector('[data-test=delay-menu]')).toBeNull()
  })

  it('the delay editor wheel carries between fields and never stores zero', async () => {
    const w = mountList([click('a'), delay('d', 60000), click('b')])
    await w.find('[data-test=delay-label]').trigger('pointerdown', { button: 0 })
    window.dispatchEvent(pointer('pointerup', {}))
    await flushPromises()
    const seconds = document.querySelector('[data-test=delay-seconds]') as HTMLInputElement
    seconds.dispatchEvent(new WheelEvent('wheel', { deltaY: 100, cancelable: true }))
    await nextTick()
    expect((document.querySelector('[data-test=delay-minutes]') as HTMLInputElement).value).toBe('0')
    expect(seconds.value).toBe('59')
    for (const f of ['minutes', 'seconds', 'milliseconds']) {
      const input = document.querySelector(`[data-test=delay-${f}]`) as HTMLInputElement
      input.value = '0'
      input.dispatchEvent(new Event('input'))
    }
    expect(w.emitted('update-action')!.map((e) => (e[0] as EditorAction).parameters.duration)).toEqual([59000, 59000])
  })

  it('draws only the rows near the view of a long list and keeps the scroll length', async () => {
    const actions = Array.from({ length: 1000 }, (_, i) => click(`r${i}`))
    const w = mountList(actions)
    const drawn = w.findAll('[data-test=action-row]')
    expect(drawn.length).toBeGreaterThan(10)
    expect(drawn.length).toBeLessThan(100)
    expect(drawn[0].attributes('data-action-id')).toBe('r0')
    const spacers = w.findAll('.al-rows > div[style]').map((d) => parseFloat((d.element as HTMLElement).style.height))
    expect(spacers.reduce((a, b) => a + b, 0) + drawn.length * 44).toBe(1000 * 44)
    // Scrolled down by 20,000 px: the list's top is as far above the view.
    Object.defineProperty(window, 'scrollY', { value: 20000, configurable: true })
    w.find('.al-rows').element.getBoundingClientRect = () => ({ top: -20000 }) as DOMRect
    window.dispatchEvent(new Event('scroll'))
    await vi.waitFor(() => expect(w.find('[data-action-id=r460]').exists()).toBe(true))
    expect(w.find('[data-action-id=r0]').exists()).toBe(false)
    Object.defineProperty(window, 'scrollY', { value: 0, configurable: true })
  })

  it('moves the window of a long list a row or two at a time, keeping the rows that stay in view', async () => {
    const actions = Array.from({ length: 1000 }, (_, i) => click(`r${i}`))
    const w = mountList(actions)
    const drawn = () => w.findAll('[data-test=action-row]').map((r) => r.attributes('data-action-id'))
    const rowsBox = w.find('.al-rows').element
    const scrollTo = async (y: number) => {
      rowsBox.getBoundingClientRect = () => ({ top: -y }) as DOMRect
      window.dispatchEvent(new Event('scroll'))
      await new Promise((resolve) => requestAnimationFrame(() => resolve(null)))
      await nextTick()
    }
    await scrollTo(10000)
    const before = drawn()
    const kept = w.find(`[data-action-id=${before[5]}]`).element
    // Scrolled by 3 rows of 44 px: the window follows by as little as it can.
    await scrollTo(10000 + 3 * 44)
    const after = drawn()
    expect(after.filter((id) => !before.includes(id)).length).toBeLessThanOrEqual(4)
    expect(before.filter((id) => !after.includes(id)).length).toBeLessThanOrEqual(4)
    expect(w.find(`[data-action-id=${before[5]}]`).element).toBe(kept)
    const spacers = w.findAll('.al-rows > div[style]').map((d) => parseFloat((d.element as HTMLElement).style.height))
    expect(spacers.reduce((a, b) => a + b, 0) + after.length * 44).toBe(1000 * 44)
  })
})

describe('ActionRepeatInput', () => {
  function open(value: number, params: Record<string, unknown> = {}) {
    const w = mount(ActionRepeatInput, {
      props: { value, delay: readRepeatSettings(params) },
      global,
      attachTo: document.body,
    })
    return w
  }
  const q = (sel: string) => document.querySelector(`[data-test=${sel}]`) as HTMLInputElement

  it('shows the count, infinity and the clock only for a repeat with its own delay', () => {
    expect(open(1).text()).toContain('1 fois')
    expect(open(3, { repeatInfinite: true, repeatDelayMs: 80 }).text()).toContain('∞')
    expect(open(3, { repeatDelayMs: 80 }).find('[data-test=repeat-clock]').exists()).toBe(true)
    expect(open(1, { repeatDelayMs: 80 }).find('[data-test=repeat-clock]').exists()).toBe(false)
    expect(open(3).find('[data-test=repeat-clock]').exists()).toBe(false)
    expect(
      open(3, { repeatDelayMode: 'random', repeatDelayMinMs: 5, repeatDelayMaxMs: 9 })
        .find('button')
        .attributes('title'),
    ).toBe('Temps entre deux répétitions : 5–9 ms')
  })

  it('commits typed values with their bounds and only when something changed', async () => {
    const w = open(1)
    await w.find('[data-test=repeat-trigger]').trigger('click')
    q('repeat-count').value = '3'
    q('repeat-count').dispatchEvent(new Event('input'))
    q('repeat-count').dispatchEvent(new Event('change'))
    q('repeat-duration').value = '4000000'
    q('repeat-duration').dispatchEvent(new Event('input'))
    q('repeat-duration').dispatchEvent(new Event('change'))
    const updates = w.emitted('update')!.map((e) => e[0] as { repeat: number; delay: { fixedMs: number } })
    expect(updates[0]).toMatchObject({ repeat: 3, delay: { fixedMs: 50 } })
    expect(updates[1]).toMatchObject({ repeat: 3, delay: { fixedMs: 3600000 } })
    q('repeat-minus').click()
    q('repeat-minus').click()
    q('repeat-minus').click()
    await nextTick()
    expect(q('repeat-count').value).toBe('1')
  })
})

describe('moving a row with delays beside it, through the list and the editing its owner wires', () => {
  const Owner = defineComponent({
    props: { initial: { type: Array as () => EditorAction[], required: true } },
    setup(props, { expose }) {
      const actions = ref<EditorAction[]>(props.initial)
      const editing = createListEditing({
        read: () => actions.value,
        write: (a) => (actions.value = a),
        defaultParameters: () => ({}),
      })
      expose({ actions })
      // As the root view wires them: the list's requests and the delay choice.
      return () => [
        h(ActionsList, {
          actions: actions.value,
          'onMove-action': editing.moveAction,
          'onDelete-action': editing.deleteAction,
          'onUpdate-action': editing.updateAction,
          'onAdd-action': editing.addAction,
        }),
        h(DelayChoiceModal, {
          ...editing.delayChoice.value,
          onChoice: editing.chooseDelay,
          onClose: editing.cancelDelayChoice,
        }),
      ]
    },
  })
  const shape = (actions: EditorAction[]) =>
    actions.map((a) => (a.type === 'delay' ? `${a.parameters.duration}` : a.id)).join(' ')

  async function dragDown(initial: EditorAction[]) {
    const w = mount(Owner, { props: { initial }, global, attachTo: document.body })
    layRows(w as unknown as ReturnType<typeof mountList>)
    await w.findAll('[data-test=row-grip]')[1].trigger('pointerdown', { button: 0, clientY: 175 })
    window.dispatchEvent(pointer('pointermove', { clientY: 240 }))
    window.dispatchEvent(pointer('pointerup', { clientY: 240 }))
    await flushPromises()
    return w
  }
  const choose = async (choice: string) => {
    ;(document.querySelector(`[data-choice=${choice}]`) as HTMLElement).click()
    await flushPromises()
  }
  const list = () => [click('A'), delay('d1', 100), click('B'), delay('d2', 200), click('C')]

  it.each([
    ['keep-before', 'A 100 C B'],
    ['keep-after', 'A 200 C B'],
    ['merge', 'A 300 C B'],
    ['delete', 'A C B'],
    ['cancel', 'A 100 B 200 C'],
  ])('moving B down by one and choosing %s leaves %s', async (choice, expected) => {
    const w = await dragDown(list())
    const vm = w.vm as unknown as { actions: EditorAction[] }
    expect(shape(vm.actions)).toBe('A 100 200 C B')
    expect(document.querySelectorAll('[data-choice]').length).toBe(5)
    await choose(choice)
    expect(shape(vm.actions)).toBe(expected)
    expect(document.querySelector('[data-test=delay-choice]')).toBeNull()
  })

  it('offers only the choices that exist and asks nothing when no delay was beside the row', async () => {
    const w = await dragDown([click('A'), click('B'), delay('d2', 200), click('C')])
    expect([...document.querySelectorAll('[data-choice]')].map((b) => b.getAttribute('data-choice'))).toEqual([
      'keep-after',
      'delete',
      'cancel',
    ])
    await choose('keep-after')
    expect(shape((w.vm as unknown as { actions: EditorAction[] }).actions)).toBe('A 200 C B')
    w.unmount()
    await dragDown([click('A'), click('B'), click('C')])
    expect(document.querySelector('[data-test=delay-choice]')).toBeNull()
  })
})
