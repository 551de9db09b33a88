import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { IconGripVertical } from '@tabler/icons-vue'
import { RowIcon, iconImage } from './rowIcon'

describe('row icons', () => {
  it('draws an icon as one element whose mask is the icon drawing', () => {
    const w = mount(RowIcon, { props: { icon: IconGripVertical, size: 16 }, attachTo: document.body })
    const el = w.element as HTMLElement
    expect(el.tagName).toBe('SPAN')
    expect(el.children).toHaveLength(0)
    expect(el.style.width).toBe('16px')
    const name = [...el.classList].find((c) => c.startsWith('row-icon-'))!
    const rules = document.head.querySelector('style[data-row-icons]')!.textContent!
    expect(rules).toContain(`.${name}{`)
    const svg = decodeURIComponent(
      iconImage(IconGripVertical)
        .replace(/^url\("data:image\/svg\+xml,/, '')
        .replace(/"\)$/, ''),
    )
    const doc = new DOMParser().parseFromString(svg, 'image/svg+xml')
    expect(doc.documentElement.getAttribute('viewBox')).toBe('0 0 24 24')
    expect(doc.querySelectorAll('path')).toHaveLength(6)
    expect(doc.querySelector('parsererror')).toBeNull()
    w.unmount()
  })

  it('makes one rule per icon however many rows show it', () => {
    const many = mount(
      defineComponent({
        render: () =>
          h(
            'div',
            Array.from({ length: 5 }, () => h(RowIcon, { icon: IconGripVertical, size: 16 })),
          ),
      }),
    )
    const names = new Set(many.findAll('span').map((s) => s.classes().join(' ')))
    expect(names.size).toBe(1)
    const rules = document.head.querySelector('style[data-row-icons]')!.textContent!
    expect(rules.split('.row-icon-').length - 1).toBe(1)
  })

  it('draws an icon that is a full component as that component', () => {
    const Custom = defineComponent({
      props: { size: { type: Number, default: 0 } },
      render() {
        return h('svg', { 'data-size': this.size })
      },
    })
    const w = mount(RowIcon, { props: { icon: Custom, size: 18 } })
    expect(w.find('svg').attributes('data-size')).toBe('18')
  })
})
