-- kind: action
-- params: org, form, vo, section
-- Adds the missing total row; code and name stay empty, values 0.
-- The values arrive as decimal text.
INSERT INTO T_POV_KVAL (ID, ID_FORM, ID_VO, ID_SECTION, ID_ROW, DIC_VAL)
SELECT CAST(?1 AS INTEGER), CAST(?2 AS INTEGER), CAST(?3 AS INTEGER), CAST(?4 AS INTEGER), r.ID_ROW_NUM, 0
FROM T_FORM_ROW r
WHERE r.ID_FORM = CAST(?2 AS INTEGER) AND r.ID_SECTION = CAST(?4 AS INTEGER)
  AND NOT EXISTS (SELECT 1 FROM T_POV_KVAL d
                  WHERE d.ID = CAST(?1 AS INTEGER) AND d.ID_FORM = CAST(?2 AS INTEGER)
                    AND d.ID_VO = CAST(?3 AS INTEGER) AND d.ID_SECTION = CAST(?4 AS INTEGER)
                    AND d.ID_ROW = r.ID_ROW_NUM AND d.DIC_VAL = 0)
