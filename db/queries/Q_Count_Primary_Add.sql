-- kind: rows
-- params: org, form, vo, section
-- Fixed rows of the section (main and appendix) that the organisation lacks.
-- The values arrive as decimal text.
SELECT r.ID_ROW_NUM
FROM T_FORM_ROW r
WHERE r.ID_FORM = CAST(?2 AS INTEGER) AND r.ID_SECTION = CAST(?4 AS INTEGER)
  AND NOT EXISTS (SELECT 1 FROM T_DATA d
                  WHERE d.ID = CAST(?1 AS INTEGER) AND d.ID_FORM = CAST(?2 AS INTEGER)
                    AND d.ID_VO = CAST(?3 AS INTEGER) AND d.ID_SECTION = CAST(?4 AS INTEGER)
                    AND d.ID_ROW = r.ID_ROW_NUM AND d.DIC_VAL = 0)
ORDER BY r.ID_ROW_NUM
