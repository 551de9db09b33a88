import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, ref, withDirectives } from 'vue'
import { mount } from '@vue/test-utils'
import { vModal } from './vModal'

const mounted: { unmount(): void }[] = []

// jsdom lays nothing out; treat every element as displayed unless it is
// explicitly hidden, as a browser would.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getClientRects').mockImplementation(function (this: HTMLElement) {
    const hidden = this.closest('[hidden]') !== null || this.style.display === 'none'
    return (hidden ? [] : [{}]) as unknown as DOMRectList
  })
  vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] })
})
afterEach(() => {
  mounted.splice(0).forEach((w) => w.unmount())
  vi.useRealTimers()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

function dialog(inner: string, attrs: Record<string, string> = {}) {
  const open = ref(true)
  const Host = defineComponent({
    setup: () => () =>
      open.value ? withDirectives(h('div', { ...attrs, class: 'panel', innerHTML: inner }), [[vModal]]) : null,
  })
  const wrapper = mount(Host, { attachTo: document.body })
  mounted.push(wrapper)
  vi.advanceTimersToNextFrame()
  return { wrapper, open, el: () => wrapper.element as HTMLElement }
}

function tab(shift = false) {
  const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey: shift, bubbles: true, cancelable: true })
  ;(document.activeElement ?? document.body).dispatchEvent(event)
  return event
}

describe('vModal', () => {
  it('gives the dialog its role, modality and a name from its first heading', () => {
    const { el } = dialog('<h2>Supprimer</h2><button>Non</button>')
    expect(el().getAttribute('role')).toBe('dialog')
    expect(el().getAttribute('aria-modal')).toBe('true')
    expect(el().getAttribute('tabindex')).toBe('-1')
    const heading = el().querySelector('h2')!
    expect(heading.id).toMatch(/^modal-title-\d+$/)
    expect(el().getAttribute('aria-labelledby')).toBe(heading.id)
  })

  it('keeps what the dialog already says about itself', () => {
    const { el } = dialog('<h3 id="own">Titre</h3>', { role: 'alertdialog', tabindex: '0' })
    expect(el().getAttribute('role')).toBe('alertdialog')
    expect(el().getAttribute('tabindex')).toBe('0')
    expect(el().getAttribute('aria-labelledby')).toBe('own')
    const named = dialog('<h2>Titre</h2>', { 'aria-label': 'Nom' })
    expect(named.el().hasAttribute('aria-labelledby')).toBe(false)
  })

  it.each([
    ['the marked element', '<button>a</button><input id="i"><button id="x" data-autofocus>b</button>', 'x'],
    ['the first field', '<button>a</button><input type="hidden"><input id="i" disabled><select id="s"></select>', 's'],
    ['the first focusable element', '<a id="l" href="#">l</a><button>b</button>', 'l'],
  ])('focuses %s on the next frame', (_name, inner, id) => {
    const { el } = dialog(inner)
    expect(document.activeElement?.id).toBe(id)
    expect(el().contains(document.activeElement)).toBe(true)
  })

  it('wraps Tab at both ends and brings an outside focus back in', () => {
    dialog(
      '<button id="a">a</button><button id="hid" hidden>h</button><button id="b">b</button><button id="c" disabled>c</button>',
    )
    expect(document.activeElement?.id).toBe('a')
    let event = tab(true)
    expect(event.defaultPrevented).toBe(true)
    expect(document.activeElement?.id).toBe('b')
    event = tab()
    expect(event.defaultPrevented).toBe(true)
    expect(document.activeElement?.id).toBe('a')
    // A Tab between two inner elements is the browser's business.
    expect(tab().defaultPrevented).toBe(false)

    ;(document.activeElement as HTMLElement).blur()
    tab(true)
    expect(document.activeElement?.id).toBe('b')
  })

  it('keeps the focus on a dialog with nothing to focus', () => {
    const { el } = dialog('<p>Rien</p>')
    expect(document.activeElement).toBe(el())
    expect(tab().defaultPrevented).toBe(true)
    expect(document.activeElement).toBe(el())
  })

  it('gives the focus back on close and stops trapping', async () => {
    const opener = document.createElement('button')
    document.body.appendChild(opener)
    opener.focus()
    const { open } = dialog('<button id="a">a</button>')
    expect(document.activeElement?.id).toBe('a')
    open.value = false
    await nextTick()
    expect(document.activeElement).toBe(opener)
    expect(tab().defaultPrevented).toBe(false)
  })
})
